# The counting allocator proves the processing paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
# The install step's test runs the factory kit's maker and packs the resource archive's icon.
add_dependencies(${target} factorykit tamboro-resources)
