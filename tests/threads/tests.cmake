# The host engine's rings are exercised here too.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator proves the processing paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
# Tests load the built core bundle from the build tree, as a host does.
add_dependencies(${target} tamborocore)
