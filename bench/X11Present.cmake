# Starts its own Xvfb (the tests' helper) and drives it with XTest; MIT-SHM for comparison.
pkg_check_modules(X11_BENCH REQUIRED IMPORTED_TARGET x11 xext xtst)
target_sources(bench_${name} PRIVATE ${BENCH_XVFB_SOURCES})
target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_${name} PRIVATE PkgConfig::X11_BENCH)
