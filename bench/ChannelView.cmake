# The view reads the built-in skin from the core bundle's resource archive.
add_dependencies(bench_${name} tamboro-resources)
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
# The sample files are written with the tests' WAV writer.
target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
