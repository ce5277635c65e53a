# FFTW3 is the reference the real FFT is measured against; it never reaches the deliverables.
pkg_check_modules(FFTW3 REQUIRED IMPORTED_TARGET fftw3 fftw3f)
target_link_libraries(bench_${name} PRIVATE PkgConfig::FFTW3)
