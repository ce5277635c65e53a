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
target_compile_definitions(${target} PRIVATE
    TAMBORO_PROBE_MODULE="$<TARGET_FILE:module-folder-probe>")
