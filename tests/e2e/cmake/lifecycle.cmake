# The lifecycle tests drive the shipped program with XTest, on its real core, with the
# factory kit as the start-up kit and a copy of the built-in skin as a second skin.
pkg_check_modules(LIFECYCLE_E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::LIFECYCLE_E2E_X11)
add_dependencies(${target} tamborohost tamborocore tamboro-factory-kit tamboro-skin)
