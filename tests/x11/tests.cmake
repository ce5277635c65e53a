# The X11 tests drive their own Xvfb with XTest and read pixels back.
pkg_check_modules(X11_TESTS REQUIRED IMPORTED_TARGET x11 xtst xrandr)
target_link_libraries(${target} PRIVATE PkgConfig::X11_TESTS)
# XFixes reads the cursor the server shows.
pkg_check_modules(XFIXES_TESTS REQUIRED IMPORTED_TARGET xfixes)
target_link_libraries(${target} PRIVATE PkgConfig::XFIXES_TESTS)
# The audio display's screenshot test shows the host's display windows on the server.
target_link_libraries(${target} PRIVATE tamboro-host)
# The second X client of the clipboard tests: a program of its own, as another application is.
add_executable(x11-clipboard-peer "${dir}/peer/ClipboardPeer.c")
target_compile_options(x11-clipboard-peer PRIVATE -Wall -Wextra)
target_link_libraries(x11-clipboard-peer PRIVATE PkgConfig::X11_TESTS)
add_dependencies(${target} x11-clipboard-peer)
# Its path in a generated header, not on the command line (see tests/CMakeLists.txt).
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/ClipboardPeerPath.h"
    CONTENT "#pragma once\n#define TAMBORO_CLIPBOARD_PEER \"$<TARGET_FILE:x11-clipboard-peer>\"\n")
# The combo box test opens the info panel's skinned combo box, skinned from the core bundle; the
# standalone editor test loads the host bundle's resource archive.
target_link_libraries(${target} PRIVATE tamboro-drum)
add_dependencies(${target} tamboro-resources)
