# The engine and its devices are the host's.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
