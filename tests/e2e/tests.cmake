# The end-to-end tests start the shipped programs from their bundles in the build tree, on an X
# server of their own, and drive them with XTest.
pkg_check_modules(E2E_X11 REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::E2E_X11)
# Click positions come from the default skin's layout table.
target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}/tools")
add_dependencies(${target} tamborohost tamborocore tamboro-resources tamboro-factory-kit)
# Each topic of the suite may bring build steps of its own (helper programs, fixtures).
file(GLOB E2E_CMAKE_PARTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/cmake/*.cmake")
foreach(part IN LISTS E2E_CMAKE_PARTS)
    include("${part}")
endforeach()
