# The counting allocator proves the processing paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
# Skin fixtures are zipped in the test with minizip; the built-in skin test reads the
# resource archive of the core bundle and runs the skin generator.
target_link_libraries(${target} PRIVATE PkgConfig::MINIZIP)
add_dependencies(${target} tamboro-resources)
# The default skin's layout table is shared with its generator.
target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools")
# The factory kit test opens and bounces the kit the build synthesised.
add_dependencies(${target} tamboro-factory-kit)
# The master view's MIDI drag and the drum editor's X11 test run on Xvfbs of their own, with
# XTest input (tests/x11's fixture).
pkg_check_modules(DRUM_X11_TESTS REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::DRUM_X11_TESTS)
