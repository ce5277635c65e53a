# The standalone host's hook and wrapper over the real core bundle, found through the host
# bundle laid out in the build tree.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
add_dependencies(bench_${name} tamborohost)
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
