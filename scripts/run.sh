#!/usr/bin/env bash
# Installs what is missing, builds what the program needs with the release preset (the two
# bundles and the factory kit's maker; scripts/test.sh builds the tests and the benchmarks)
# and starts the drum machine: the standalone host with the drum editor, playing the factory
# kit. The install step (scripts/install-user-files.sh) makes the factory kit the start-up kit
# of the user's data folder when that has none, and puts the help where the Help command
# looks. With a display the window opens there; without one the program runs under Xvfb until
# Play, pressed in its window, has sounded for a few seconds, and leaves a screenshot and a log
# of the blocks it rendered.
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

# No display: a private Xvfb, until Play took and the log shows the pattern sounding. Every wait
# is for what the server or the program reports, each with a deadline, so that a loaded machine
# only makes the run longer; the program is ended after at most $run_limit seconds whatever
# happens.
out="$build/run"
mkdir -p "$out"
shot="$out/tamborohost.png"
log="$out/render.log"
rm -f "$shot" "$log"
run_limit=120
play_deadline=90
display_number=99
while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
done
Xvfb ":$display_number" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
# The server is there once its socket is, or gone when it could not start.
for _ in $(seq 300); do
    [ -e "/tmp/.X11-unix/X$display_number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
echo "No display: running tamborohost under Xvfb :$display_number until Play took (at most $run_limit seconds)"
status=0
DISPLAY=":$display_number" TAMBORO_HOST_RENDER_LOG="$log" TAMBORO_HOST_SCREENSHOT="$shot" \
    timeout --preserve-status -k 10 -s TERM "$run_limit" "$host" &
host_job=$!
# Play, as a user would press it, once the editor is painted; it waits until the log shows the
# pattern sounding.
DISPLAY=":$display_number" python3 scripts/press-play.py --log "$log" --seconds 3 "$play_deadline" ||
    echo "Play could not be pressed: the log shows silence"
kill -TERM "$host_job" 2>/dev/null || true
wait "$host_job" || status=$?
echo "tamborohost ended with status $status"
echo "Screenshot of the window: $shot"
echo "Blocks rendered (one line a second): $log"
cat "$log" 2>/dev/null || true
