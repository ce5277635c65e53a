# A module inside a test bundle, which finds its own bundle folder.
add_library(module-folder-probe MODULE "${CMAKE_CURRENT_SOURCE_DIR}/support/probes/ModuleFolderProbe.cpp")
target_link_libraries(module-folder-probe PRIVATE tamboro)
set_target_properties(module-folder-probe PROPERTIES
    PREFIX ""
    OUTPUT_NAME Probe
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/Probe.bundle/Contents/Linux")
add_dependencies(${target} module-folder-probe)
# Its path in a generated header, not on the command line (see tests/CMakeLists.txt).
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/ProbeModulePath.h"
    CONTENT "#pragma once\n#define TAMBORO_PROBE_MODULE \"$<TARGET_FILE:module-folder-probe>\"\n")
