# The allocation watch of the test support proves that hostile files never ask for a large block.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
