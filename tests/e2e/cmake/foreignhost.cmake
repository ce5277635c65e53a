# The hosts that are not ours: plain C programs that load the real core bundle, as a host that
# is not ours would. The foreign host opens the core's editor in a window of its own, for the
# end-to-end test of the core's dialogs inside it; the rate host hands the core the sample
# rates a careless host might; the churn host makes and frees instances one after another from
# several threads, as a host that scans its plug-ins or reloads a session does. They carry the sanitizers of the build their core was made
# with, whose run-time must be loaded first. Their paths go into generated headers, not on the
# command line (see tests/CMakeLists.txt).
pkg_check_modules(X11_FOREIGN_HOST REQUIRED IMPORTED_TARGET x11)
foreach(peer foreign rate churn)
    set(program e2e-${peer}-host)
    if(peer STREQUAL "foreign")
        add_executable(${program} "${CMAKE_CURRENT_LIST_DIR}/../peer/ForeignHost.c")
        target_link_libraries(${program} PRIVATE PkgConfig::X11_FOREIGN_HOST Threads::Threads)
        set(define TAMBORO_FOREIGN_HOST)
        set(header ForeignHostPath.h)
    elseif(peer STREQUAL "rate")
        add_executable(${program} "${CMAKE_CURRENT_LIST_DIR}/../peer/RateHost.c")
        target_link_libraries(${program} PRIVATE m)
        set(define TAMBORO_RATE_HOST)
        set(header RateHostPath.h)
    else()
        add_executable(${program} "${CMAKE_CURRENT_LIST_DIR}/../peer/ChurnHost.c")
        target_link_libraries(${program} PRIVATE Threads::Threads)
        set(define TAMBORO_CHURN_HOST)
        set(header ChurnHostPath.h)
    endif()
    target_compile_options(${program} PRIVATE -Wall -Wextra -Werror)
    foreach(kind SANITIZE FUZZ)
        if(TAMBORO_${kind})
            target_compile_options(${program} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
            target_link_options(${program} PRIVATE -fsanitize=address,undefined)
        endif()
    endforeach()
    if(TAMBORO_TSAN)
        target_compile_options(${program} PRIVATE -fsanitize=thread)
        target_link_options(${program} PRIVATE -fsanitize=thread)
    endif()
    target_link_libraries(${program} PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(${target} ${program})
    file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/${header}"
        CONTENT "#pragma once\n#define ${define} \"$<TARGET_FILE:${program}>\"\n")
endforeach()
add_dependencies(${target} tamborocore tamborohost tamboro-factory-kit)
