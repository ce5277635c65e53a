#!/usr/bin/env bash
# CI's test command. Installs what is missing, checks the include layers, the UI library's
# state, that every empty function body says why, and the format, builds the test preset
# (AddressSanitizer and UndefinedBehaviorSanitizer) with warnings as errors and runs every unit
# test (the kernel tests again with wider instruction sets hidden) and the seeded random input
# against its program, then builds the programs that hold the tests labelled `threads` under
# ThreadSanitizer and runs those tests there, builds the benchmarks and runs the core module's
# tests and every end-to-end test in the release build, and runs the fuzz harnesses.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# The compiler cache (CMakeLists.txt uses ccache when it is installed) takes paths relative to
# the checkout, so that a clone in another folder finds the objects an earlier build of the same
# sources left: a run after one on the same machine compiles only what changed.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
# CI's flags: warnings are errors; line tables instead of full debug information (the code
# is the same, the build a fifth quicker, and sanitizer reports still name file and line).
ci_flags=(-DTAMBORO_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# Each phase says how long it took, so that a slow CI run shows where its time went.
phase_start=$SECONDS
phase_done() {
    echo "== $1: $((SECONDS - phase_start)) s (run so far: ${SECONDS} s)"
    phase_start=$SECONDS
}

bash scripts/install-deps.sh
python3 scripts/check-layers.py
python3 scripts/check-ui-state.py
python3 scripts/list-empty-bodies.py --quiet
bash scripts/check-format.sh
phase_done "packages and checks"

cmake --preset test "${ci_flags[@]}"
cmake --build --preset test -j "$jobs"
phase_done "test build"
# Every unit test runs once, and a failure fails the run: a test that passes on a rerun hides a
# fault (in the test or in the product) and is to be mended, not retried. The end-to-end tests
# run against the release build below, which is what ships.
ctest --preset test -j "$jobs" -LE e2e
phase_done "tests"
# The tests of kernels built for wider instruction sets (label `kernels`) run again with each
# such set that this processor has hidden (TAMBORO_CPU_MASK, src/Util/ProcessorFeatures.h), so
# that every machine proves the paths of a smaller one: the hidden set's tests skip, saying so,
# and the product chooses the next narrower kernels.
for set in avx512 avx2 avx; do
    if grep -qw "${set/%avx512/avx512f}" /proc/cpuinfo; then
        echo "== kernel tests with TAMBORO_CPU_MASK=$set"
        TAMBORO_CPU_MASK=$set ctest --preset test -j "$jobs" -L kernels
    fi
done
phase_done "kernel tests with wider sets hidden"
# The end-to-end tests that look for memory used after it was freed run against the sanitizer
# build: the release build below hides such a fault (it writes into the freed block and goes
# on), AddressSanitizer ends the program there and the test sees it. They are the closes under
# a dialog and the seeded random input (docs/testing.md, "Random input": a few fixed seeds, each
# for a bounded time, with openbox and without), which the release run below leaves out.
ctest --preset test -j "$jobs" -L e2e -R '^CloseUnderDialog/|RandomInput\.' --output-on-failure \
    --no-tests=error --timeout 600
phase_done "end-to-end tests in the sanitizer build"

# Only the programs that hold threads tests are built again under ThreadSanitizer, each from
# the sources that define such a suite (the preset's TAMBORO_TEST_SUITES): the list comes from
# the labels that the test build discovered.
mapfile -t thread_programs < <(ctest --preset test -N -L threads --show-only=json-v1 | python3 -c '
import json, os, sys
tests = json.load(sys.stdin)["tests"]
print("\n".join(sorted({os.path.basename(t["command"][0]) for t in tests if t.get("command")})))')
if [ ${#thread_programs[@]} -eq 0 ]; then
    echo "No test carries the label threads" >&2
    exit 1
fi
cmake --preset tsan "${ci_flags[@]}"
cmake --build --preset tsan -j "$jobs" --target "${thread_programs[@]}"
# Built from fewer sources, the programs must still hold every threads test.
count_tests() { ctest "$@" -N | sed -n 's/^Total Tests: //p'; }
expected=$(count_tests --preset test -L threads)
found=$(count_tests --preset tsan)
if [ "$found" != "$expected" ]; then
    echo "The ThreadSanitizer build holds $found of the $expected threads tests" >&2
    exit 1
fi
ctest --preset tsan -j "$jobs"
phase_done "ThreadSanitizer build and tests"

# What ships is the release build, where the optimiser may remove what the sanitizers keep and
# timing differs: the end-to-end tests run against it (the programs as a musician runs them),
# and so do the core module's tests (memory flat and no allocation on the audio thread while the
# host plays). It is built in a folder of its own. An end-to-end test that fails fails the run
# at once: a flaky end-to-end test hides the faults it should catch, and is itself a fault to
# mend. Each takes three of the jobs (tests/CMakeLists.txt): two run at a time on eight cores,
# one at a time on fewer than six, so that the program each drives is never starved. Without
# Xvfb (and without CI=true) they skip, and the run ends saying so.
release=build/release-ci
cmake --preset release -B "$release" "${ci_flags[@]}" -DTAMBORO_BENCH=ON
cmake --build "$release" -j "$jobs" --target test_e2e test_threads
phase_done "release build"
# The benchmarks, which the README builds with the release preset, built in the same folder
# from the same objects (not run: their timings mean something only on a quiet machine).
cmake --build "$release" -j "$jobs" --target benchmarks
phase_done "benchmarks build"
ctest --test-dir "$release" -j "$jobs" -R '^CoreModule\.' --output-on-failure --no-tests=error
junit="$PWD/$release/e2e-junit.xml"
status=0
ctest --test-dir "$release" -j "$jobs" -L e2e -LE random-input --output-on-failure --no-tests=error --timeout 600 \
    --output-junit "$junit" || status=$?
python3 scripts/e2e-skips.py "$release" "$junit"
if [ "$status" -ne 0 ]; then
    echo "end-to-end tests failed (they are not run again)" >&2
    exit 1
fi
phase_done "core module and end-to-end tests (release build)"

# The libFuzzer harnesses, each for a short fixed time (scripts/fuzz.sh says how).
bash scripts/fuzz.sh
phase_done "fuzzing"
