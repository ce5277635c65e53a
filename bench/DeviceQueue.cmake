# The host's device over ALSA, playing the real core bundle (found through the host bundle
# laid out in the build tree); the kit's samples are written with the tests' WAV writer.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
add_dependencies(bench_${name} tamborohost tamborocore)
target_include_directories(bench_${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
