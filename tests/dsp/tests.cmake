# The counting allocator proves the processing paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
