# The opening tests start the shipped program on the factory kit, also through the desktop
# entry that scripts/install-desktop.sh makes.
add_dependencies(${target} tamborohost tamborocore tamboro-factory-kit)
# The tests play the user with XTest.
pkg_check_modules(OPENING_XTST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::OPENING_XTST)
