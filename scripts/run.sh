#!/usr/bin/env bash
# Installs what is missing, builds what the program needs with the release preset (the two
# bundles and the factory kit's maker; scripts/test.sh builds the tests and the benchmarks)
# and starts the drum machine: the standalone host with the drum editor, playing the factory
# kit. The install step (scripts/install-user-files.sh) makes the factory kit the start-up kit
# of the user's data folder when that has none, and puts the help where the Help command
# looks. With a display the window opens there; without one the program runs for a few
# seconds under Xvfb with Play pressed, and leaves a screenshot and a log of the blocks it
# rendered.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target tamborohost factorykit
bash scripts/show-build.sh build/release

build=build/release
host="$build/tamborohost.app/Contents/Linux/tamborohost"
bash scripts/install-user-files.sh "$build"

# The desktop's "Open with" and the file types of Tamboro's documents, for this user.
bash scripts/install-desktop.sh "$host" || echo "Could not install the desktop entry; the program runs without it"

if [ -n "${DISPLAY:-}" ] && { ! command -v xset >/dev/null || xset q >/dev/null 2>&1; }; then
    echo "Starting tamborohost on $DISPLAY (close its window to quit)"
    exec "$host"
fi

# No display: a private Xvfb for a few seconds.
out="$build/run"
mkdir -p "$out"
shot="$out/tamborohost.png"
log="$out/render.log"
rm -f "$shot" "$log"
display_number=99
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done
Xvfb ":$display_number" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$display_number" ] && break
    sleep 0.1
done
echo "No display: running tamborohost under Xvfb :$display_number for 5 seconds, with Play pressed"
status=0
DISPLAY=":$display_number" TAMBORO_HOST_RENDER_LOG="$log" TAMBORO_HOST_SCREENSHOT="$shot" \
    timeout --preserve-status -s TERM 5 "$host" &
host_job=$!
# Play, as a user would press it: the log's peaks then show the pattern sounding.
DISPLAY=":$display_number" python3 scripts/press-play.py 4 || echo "Play could not be pressed: the log shows silence"
wait "$host_job" || status=$?
echo "tamborohost ended with status $status"
echo "Screenshot of the window: $shot"
echo "Blocks rendered (one line a second): $log"
cat "$log" 2>/dev/null || true
