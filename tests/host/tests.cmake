# The host's engine library is linked only into the host and its tests.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator of the signal tests proves the audio-thread paths allocate nothing.
target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/dsp/AllocationCounter.cpp")
# An element library for the plug-in manager's scan, loaded at run time from its own folder.
add_library(tamboro-test-element-library MODULE
    "${CMAKE_CURRENT_SOURCE_DIR}/host/devices/fixtures/ThreeElementsLibrary.cpp")
target_link_libraries(tamboro-test-element-library PRIVATE tamboro)
set_target_properties(tamboro-test-element-library PROPERTIES
    PREFIX "" OUTPUT_NAME "ThreeElements"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-elements")
add_dependencies(${target} tamboro-test-element-library)
target_compile_definitions(${target} PRIVATE TAMBORO_TEST_ELEMENTS_DIR="${CMAKE_BINARY_DIR}/test-elements/")
