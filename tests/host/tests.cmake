# The host's engine library is linked only into the host and its tests.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator of the signal tests proves the audio-thread paths allocate nothing.
target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/dsp/AllocationCounter.cpp")
