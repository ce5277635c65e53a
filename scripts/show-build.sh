#!/usr/bin/env bash
# Says what a build produced: the two bundles as they ship, and the test and benchmark programs.
set -euo pipefail
build=${1:-build/release}
echo "Built in $build:"
for bundle in tamborocore.bundle tamborohost.app; do
    if [ -d "$build/$bundle" ]; then
        echo "  $bundle"
        (cd "$build" && find "$bundle" -type f -o -type l | sort | sed 's/^/    /')
    fi
done
progs=$(cd "$build" && find tests bench -maxdepth 1 -type f -executable \( -name 'test_*' -o -name 'bench_*' \) 2>/dev/null | sort || true)
if [ -n "$progs" ]; then
    echo "  programs:"
    echo "$progs" | sed 's/^/    /'
fi
