# Memory that runs short at one request of the shipped program: a library the test preloads into
# tamborohost, whose operator new refuses the size the test names. Without the sanitizers, whose
# run-time must come first: the tests that use it run against the release build.
add_library(e2e-short-of-memory SHARED "${CMAKE_CURRENT_LIST_DIR}/../peer/ShortOfMemory.cpp")
target_compile_options(e2e-short-of-memory PRIVATE -Wall -Wextra -Werror)
set_target_properties(e2e-short-of-memory PROPERTIES PREFIX "" OUTPUT_NAME "libe2e-short-of-memory")
add_dependencies(${target} e2e-short-of-memory)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/ShortOfMemoryPath.h"
    CONTENT "#pragma once\n#define TAMBORO_SHORT_OF_MEMORY \"$<TARGET_FILE:e2e-short-of-memory>\"\n")
