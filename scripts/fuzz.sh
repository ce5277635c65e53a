#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz (the "fuzz" preset: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a fixed time on its seeds (small valid
# files made by the project's own writers) and its regression corpus. A crash, a hang, a
# non-finite output or an allocation beyond the harness's stated bound fails the run, and
# the input that found it is copied into tests/fuzz/corpus/<harness>/, to be committed with
# its fix so that every later run replays it.
#
# Usage: scripts/fuzz.sh [HARNESS...]   (all harnesses when none is named)
# TAMBORO_FUZZ_SECONDS sets the time per harness (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${TAMBORO_FUZZ_SECONDS:-20}

# name, largest input in bytes, largest single allocation in MB (the stated bound: what the
# parser may legitimately need for an input of that size, with room to spare), time limit per
# input in seconds. The XML readers take inputs of megabytes at a few seconds each: reading
# is linear there, so a case that costs the square of its size (thousands of attributes on
# one element) runs over the limit and fails the run.
harnesses=(
    "kit_stream         131072  256  10"
    "drum_state_chunk   131072  256  10"
    "plugin_state       131072  256  10"
    "sample_loader       65536  256  10"
    "host_readers        65536   64  10"
    "png                 65536   80  10"
    "resource_archive    65536   16  10"
    "text_table          65536   16  10"
    "zip                 65536   96  10"
    "part_file            4096   16  10"
    "preferences         65536   16  10"
    "skin_archive       131072   96  10"
    "skin_xml          4194304   64   5"
    "layout            4194304   64   5"
    "xml_limits          65536   16   5"
)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

build=$root/build/fuzz
bin=$build/tests/fuzz
seeds=$build/seeds
rm -rf "$seeds" "$build/artifacts"
mkdir -p "$seeds" "$build/artifacts" "$build/logs"
# Leaks of the system's libraries that are not ours to mend: the project's one suppressions file.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}
"$bin/make_fuzz_seeds" "$seeds"
mkdir -p "$seeds/png"
python3 tests/UI/fixtures/write_pngs.py "$seeds/png"
# The default skin that the build draws, whole and as its skin.xml.
skin=$build/generated/skin/skins/Default.tamboroskin
if [ -f "$skin" ]; then
    mkdir -p "$seeds/skin_archive" "$seeds/skin_xml"
    cp "$skin" "$seeds/skin_archive/"
    unzip -p "$skin" skin.xml >"$seeds/skin_xml/skin.xml"
fi
if command -v sox >/dev/null && command -v lame >/dev/null; then
    sox -n -r 44100 -c 1 -b 16 "$seeds/.tone.wav" synth 0.05 sine 440 2>/dev/null
    lame --silent -b 64 "$seeds/.tone.wav" "$seeds/sample_loader/tone.mp3"
    lame --silent -t -m m -b 32 --resample 22.05 "$seeds/.tone.wav" "$seeds/sample_loader/tone22.mp3"
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

wanted=("$@")
# One harness a core: each still fuzzes for its own time, the run takes a fraction of it.
run_harness() {
    local name=$1 max_len=$2 malloc_mb=$3 timeout=$4
    local corpus=$build/corpus/$name regression=$root/tests/fuzz/corpus/$name
    mkdir -p "$corpus" "$seeds/$name"
    local dirs=("$corpus" "$seeds/$name")
    [ -d "$regression" ] && dirs+=("$regression")
    local log=$build/logs/$name.log
    if "$bin/fuzz_$name" -max_total_time="$seconds" -timeout="$timeout" -max_len="$max_len" \
        -malloc_limit_mb="$malloc_mb" -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "${dirs[@]}" >"$log" 2>&1; then
        echo "fuzz: $name passed after ${seconds}s: $(grep -E '^stat::number_of_executed_units' "$log" | tail -1)"
        return 0
    fi
    {
        echo "fuzz: $name FAILED; the end of its log ($log):"
        tail -40 "$log"
        mkdir -p "$regression"
        for artifact in "$build/artifacts/$name-"*; do
            [ -e "$artifact" ] || continue
            cp "$artifact" "$regression/"
            echo "fuzz: the input is now in $regression/$(basename "$artifact")"
        done
    } >"$build/logs/$name.failure"
    return 1
}

slots=$(nproc)
declare -A running=()
passed=0
failed=0
settle_one() {
    local pid status=0
    wait -n -p pid "${!running[@]}" || status=$?
    local name=${running[$pid]}
    unset "running[$pid]"
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        cat "$build/logs/$name.failure"
    fi
}
for line in "${harnesses[@]}"; do
    read -r name max_len malloc_mb timeout <<<"$line"
    if [ ${#wanted[@]} -gt 0 ] && [[ ! " ${wanted[*]} " =~ " $name " ]]; then
        continue
    fi
    while [ ${#running[@]} -ge "$slots" ]; do settle_one; done
    run_harness "$name" "$max_len" "$malloc_mb" "$timeout" &
    running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do settle_one; done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
