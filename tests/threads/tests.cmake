# The host engine's rings are exercised here too.
target_link_libraries(${target} PRIVATE tamboro-host)
# The counting allocator proves the audio-thread paths of the engine allocate nothing.
target_sources(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/dsp/AllocationCounter.cpp")
