# A MIDI keyboard for the shipped program where there is none: a library the test preloads into
# tamborohost in place of PortMidi, whose one input reads the messages the test writes into a
# FIFO. Plain C without the sanitizers: it is loaded before the program's own libraries.
add_library(e2e-midi-keyboard SHARED "${CMAKE_CURRENT_LIST_DIR}/../peer/MidiKeyboard.c")
target_include_directories(e2e-midi-keyboard PRIVATE ${PORTMIDI_INCLUDE_DIR})
target_compile_options(e2e-midi-keyboard PRIVATE -Wall -Wextra -Werror)
set_target_properties(e2e-midi-keyboard PROPERTIES PREFIX "" OUTPUT_NAME "libe2e-midi-keyboard")
add_dependencies(${target} e2e-midi-keyboard)
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/generated/test-paths/MidiKeyboardPath.h"
    CONTENT "#pragma once\n#define TAMBORO_MIDI_KEYBOARD \"$<TARGET_FILE:e2e-midi-keyboard>\"\n")
