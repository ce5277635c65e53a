# The host's engine library is linked only into the host and its tests.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator proves the audio-thread paths allocate nothing.
target_link_libraries(${target} PRIVATE tamboro-test-allocation)
