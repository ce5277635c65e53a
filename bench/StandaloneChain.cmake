# The host's standalone hook and the built bundles: the core, the host bundle's resources and
# the factory kit's sounds.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
add_dependencies(bench_${name} tamborocore tamboro-factory-kit tamboro-resources)
target_compile_definitions(bench_${name} PRIVATE TAMBORO_BINARY_DIR="${PROJECT_BINARY_DIR}")
