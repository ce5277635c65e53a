#!/usr/bin/env bash
# Seeded random input against the sanitizer build of tamborohost, for as long as asked
# (docs/testing.md, "Random input"):
#
#   scripts/random-input.sh [--seed N] [--seconds S] [--wm] [--no-endings]   draw and send actions
#   scripts/random-input.sh --replay LOG                                     replay a run's log
#   scripts/random-input.sh --shrink LOG                                     drop actions while it still fails
#
# --wm runs openbox on the X server first (a replay does when the log's run did); --no-endings
# draws no close request and no SIGTERM (one life of the program for the whole run). Builds
# what it needs in build/test (the test preset, three jobs unless JOBS says otherwise), runs as
# root (the program runs as a user of its own), and leaves the run's log, the program's output
# and, when it failed, the sandbox in build/test/random-input/by_hand/ (a shrink's result in
# shrunk.log there).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=run seed=1 seconds=300 wm=0 endings=1 log=
while [ $# -gt 0 ]; do
    case $1 in
        --seed) seed=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --wm) wm=1; shift ;;
        --no-endings) endings=0; shift ;;
        --replay) mode=replay; log=$(realpath "$2"); shift 2 ;;
        --shrink) mode=shrink; log=$(realpath "$2"); shift 2 ;;
        *) sed -n '2,14p' "$0" >&2; exit 2 ;;
    esac
done
if [ -n "$log" ] && [ ! -f "$log" ]; then
    echo "random-input: no log $log" >&2
    exit 2
fi
# A log of a run under openbox says so in its first line: its replay runs openbox too.
if [ -n "$log" ] && head -n 1 "$log" | grep -q ', openbox'; then
    wm=1
fi
# A log given from the folder of the run that replays it would be removed as the run starts.
if [ -n "$log" ] && [[ $log == "$PWD/build/test/random-input/by_hand/"* ]]; then
    cp "$log" "$PWD/build/test/random-input/given.log"
    log=$PWD/build/test/random-input/given.log
fi
[ -f build/test/build.ninja ] || cmake --preset test
ninja -C build/test -j "${JOBS:-3}" test_e2e
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
TAMBORO_RANDOM_INPUT=$mode TAMBORO_RANDOM_INPUT_SEED=$seed TAMBORO_RANDOM_INPUT_SECONDS=$seconds \
    TAMBORO_RANDOM_INPUT_WM=$wm TAMBORO_RANDOM_INPUT_ENDINGS=$endings TAMBORO_RANDOM_INPUT_LOG=$log \
    exec build/test/tests/test_e2e --gtest_filter='Seeds/RandomInput.*/by_hand'
