#!/usr/bin/env bash
# Builds one test program of the test preset and runs it: `scripts/test-area.sh AREA [FILTER]`,
# where AREA is a top folder of tests/ (Util, dsp, drum, host ...) and FILTER a GoogleTest
# filter ("Kit*", "*Bounce*:-*Slow*"). Configures the preset on first use; set JOBS to change
# the build's parallelism (3 by default, as on a shared machine).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: scripts/test-area.sh AREA [FILTER]   (AREA: $(cd tests && ls -d */ | tr -d / | grep -v '^support$' | tr '\n' ' '))" >&2
    exit 2
fi
area=$1
if [ ! -d "tests/$area" ] || [ "$area" = support ]; then
    echo "test-area: no test area tests/$area" >&2
    exit 2
fi
[ -f build/test/build.ninja ] || cmake --preset test
ninja -C build/test -j "${JOBS:-3}" "test_$area"
# The project's one LeakSanitizer suppressions file, as CTest gives it to every test.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
exec "build/test/tests/test_$area" ${2:+"--gtest_filter=$2"}
