#!/usr/bin/env bash
# Checks the C++ sources against .clang-format. `scripts/check-format.sh` checks every tracked
# source; `scripts/check-format.sh FILE...` only those files. Prints each file that differs.
set -euo pipefail
cd "$(dirname "$0")/.."

# The tree is formatted: a file that differs fails the check.
enforced=1

if [ $# -gt 0 ]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'src/*.c' 'tests/*.h' 'tests/*.cpp' \
        'bench/*.h' 'bench/*.cpp' 'tools/*.h' 'tools/*.cpp')
fi
if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
# Batches of files, one clang-format a core; a batch that differs is checked file by file so
# that each file that differs is printed by its name.
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 64 -P "$(nproc)" sh -c '
    clang-format --dry-run -Werror "$@" >/dev/null 2>&1 && exit 0
    for file; do
        clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || echo "$file"
    done' sh | sort)
if [ ${#differ[@]} -eq 0 ]; then
    exit 0
fi
if [ "$enforced" = 1 ]; then
    printf '%s\n' "${differ[@]}"
    echo "check-format: ${#differ[@]} file(s) differ from .clang-format (clang-format -i FILE mends one)" >&2
    exit 1
fi
echo "check-format: ${#differ[@]} of ${#files[@]} files differ from .clang-format (not enforced yet)"
