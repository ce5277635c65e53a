# The end-to-end tests start the shipped programs on an Xvfb of their own and drive them with
# XTest from outside. Each topic adds what it needs in cmake/<topic>.cmake.
pkg_check_modules(X11_E2E REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(${target} PRIVATE PkgConfig::X11_E2E)
file(GLOB E2E_TOPICS CONFIGURE_DEPENDS "${dir}/cmake/*.cmake")
foreach(topic IN LISTS E2E_TOPICS)
    include("${topic}")
endforeach()
