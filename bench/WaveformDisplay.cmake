# The waveform calculator is host code.
target_link_libraries(bench_${name} PRIVATE tamboro-host)
