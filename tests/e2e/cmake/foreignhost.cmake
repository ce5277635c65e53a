# The foreign host: a plain C program that loads the real core bundle, as a host that is not
# ours would, for the end-to-end test of the core's dialogs inside it. It carries the
# sanitizers of the build its core was made with, whose run-time must be loaded first.
pkg_check_modules(X11_FOREIGN_HOST REQUIRED IMPORTED_TARGET x11)
add_executable(e2e-foreign-host "${CMAKE_CURRENT_LIST_DIR}/../peer/ForeignHost.c")
target_compile_options(e2e-foreign-host PRIVATE -Wall -Wextra -Werror)
foreach(kind SANITIZE FUZZ)
    if(TAMBORO_${kind})
        target_compile_options(e2e-foreign-host PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
        target_link_options(e2e-foreign-host PRIVATE -fsanitize=address,undefined)
    endif()
endforeach()
if(TAMBORO_TSAN)
    target_compile_options(e2e-foreign-host PRIVATE -fsanitize=thread)
    target_link_options(e2e-foreign-host PRIVATE -fsanitize=thread)
endif()
target_link_libraries(e2e-foreign-host PRIVATE PkgConfig::X11_FOREIGN_HOST Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(${target} e2e-foreign-host tamborocore tamborohost tamboro-factory-kit)
# Its path in a generated header, not on the command line (see tests/CMakeLists.txt).
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/ForeignHostPath.h"
    CONTENT "#pragma once\n#define TAMBORO_FOREIGN_HOST \"$<TARGET_FILE:e2e-foreign-host>\"\n")
