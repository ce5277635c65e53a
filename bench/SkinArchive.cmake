# Archives are packed with zlib here; the built-in skin is read from the build tree.
find_package(ZLIB REQUIRED)
target_link_libraries(bench_${name} PRIVATE ZLIB::ZLIB)
add_dependencies(bench_${name} tamboro-skin)
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
