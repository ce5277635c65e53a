# A sound card for the shipped program where there is none: an ALSA PCM plug-in module that
# keeps time like a card and logs what it has queued. The test's ALSA configuration names it
# by path.
add_library(e2e-alsa-clock MODULE "${CMAKE_CURRENT_LIST_DIR}/../peer/ClockedAlsaModule.cpp")
target_include_directories(e2e-alsa-clock PRIVATE "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(e2e-alsa-clock PRIVATE tamboro_options)
# ALSA finds a module's versioned entry only in a build that says it is position-independent.
target_compile_definitions(e2e-alsa-clock PRIVATE PIC TAMBORO_ALSA_CLOCK_MODULE)
set_target_properties(e2e-alsa-clock PROPERTIES PREFIX "" OUTPUT_NAME "libasound_module_pcm_tamboroclock")
pkg_check_modules(E2E_ALSA REQUIRED IMPORTED_TARGET alsa)
target_link_libraries(e2e-alsa-clock PRIVATE PkgConfig::E2E_ALSA)
add_dependencies(${target} e2e-alsa-clock)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/AlsaClockModulePath.h"
    CONTENT "#pragma once\n#define TAMBORO_ALSA_CLOCK_MODULE \"$<TARGET_FILE:e2e-alsa-clock>\"\n")
