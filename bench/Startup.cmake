# Starts the shipped program from its bundle in the build tree on an Xvfb of its own (the tests'
# helpers) and watches its window as a second X client; the start-up kit is the factory kit.
pkg_check_modules(STARTUP_BENCH_X11 REQUIRED IMPORTED_TARGET x11)
target_sources(bench_${name} PRIVATE ${BENCH_XVFB_SOURCES})
target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(bench_${name} PRIVATE PkgConfig::STARTUP_BENCH_X11)
add_dependencies(bench_${name} tamborohost tamborocore tamboro-factory-kit)
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
