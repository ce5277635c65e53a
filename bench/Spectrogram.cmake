# The spectrogram calculator is host code; FFTW serves only as the reference transform.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3_BENCH REQUIRED IMPORTED_TARGET fftw3)
target_link_libraries(bench_${name} PRIVATE tamboro-host PkgConfig::FFTW3_BENCH)
