# The host engine's library; the fake device of the engine's tests drives the callback.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
