# The host's engine library is linked only into the host and its tests.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator proves the audio-thread paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
# An element library for the plug-in manager's scan, loaded at run time from its own folder.
add_library(tamboro-test-element-library MODULE
    "${CMAKE_CURRENT_SOURCE_DIR}/host/devices/fixtures/ThreeElementsLibrary.cpp")
target_link_libraries(tamboro-test-element-library PRIVATE tamboro)
set_target_properties(tamboro-test-element-library PROPERTIES
    PREFIX "" OUTPUT_NAME "ThreeElements"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-elements")
add_dependencies(${target} tamboro-test-element-library)
# A module with its own copy of the device pool (as the core carries one), loaded at run time:
# its PortMidi users count in the one platform layer of the process.
add_library(tamboro-test-midi-pool-module MODULE "${CMAKE_CURRENT_SOURCE_DIR}/host/devices/fixtures/MIDIPoolModule.cpp")
target_link_libraries(tamboro-test-midi-pool-module PRIVATE tamboro-host)
set_target_properties(tamboro-test-midi-pool-module PROPERTIES
    PREFIX "" OUTPUT_NAME "MIDIPoolModule"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-modules")
target_link_options(tamboro-test-midi-pool-module PRIVATE -Wl,-Bsymbolic)
add_dependencies(${target} tamboro-test-midi-pool-module)
# A VST 2 effect built from the host's own interface declaration, loaded at run time by the
# VST plug-in host's tests (which also reach its control functions).
add_library(tamboro-test-vst-effect MODULE "${CMAKE_CURRENT_SOURCE_DIR}/host/devices/fixtures/TestEffect.cpp")
target_include_directories(tamboro-test-vst-effect PRIVATE "${PROJECT_SOURCE_DIR}/src")
target_link_libraries(tamboro-test-vst-effect PRIVATE tamboro_options)
target_compile_definitions(tamboro-test-vst-effect PRIVATE TAMBORO_TEST_EFFECT_MODULE)
set_target_properties(tamboro-test-vst-effect PROPERTIES
    PREFIX "" OUTPUT_NAME "TestEffect"
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-vst")
add_dependencies(${target} tamboro-test-vst-effect)
# The host's windows are driven on their own Xvfb with XTest and read back.
pkg_check_modules(HOST_X11_TESTS REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::HOST_X11_TESTS)
# The host's slider tests read their images from the packed resource archive.
add_dependencies(${target} tamboro-resources)
# Stand-in core bundles for the standalone hook's tests, laid out as core bundles ship: one
# exporting the entry, one without it.
foreach(stub IN ITEMS StubCore NoEntryCore)
    add_library(tamboro-test-${stub} MODULE "${CMAKE_CURRENT_SOURCE_DIR}/host/app/fixtures/StubCore.cpp")
    target_include_directories(tamboro-test-${stub} PRIVATE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(tamboro-test-${stub} PRIVATE tamboro_options)
    set_target_properties(tamboro-test-${stub} PROPERTIES
        PREFIX "" OUTPUT_NAME "Core" CXX_VISIBILITY_PRESET hidden
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/test-cores/${stub}/Core.bundle/Contents/Linux")
    add_dependencies(${target} tamboro-test-${stub})
endforeach()
target_compile_definitions(tamboro-test-NoEntryCore PRIVATE TAMBORO_STUB_WITHOUT_ENTRY)
# The standalone hook's tests bind the built core through the built host bundle's resources
# and hand it the factory kit.
add_dependencies(${target} tamborocore tamboro-factory-kit)
# The standalone program itself runs in the host's tests, from its bundle in the build tree.
add_dependencies(${target} tamborohost)
