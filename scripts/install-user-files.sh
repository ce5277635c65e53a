#!/usr/bin/env bash
# Puts the files the drum machine looks for outside its bundles where it looks for them:
# - the factory kit, as the start-up kit Kits/default.tamboro of the user's data folder
#   (XDG_DATA_HOME, else ~/.local/share, then Tamboro/), made there by the factory kit
#   program with its samples inside the bundle, when the folder has no start-up kit yet;
# - the help pages, below the maker's folder of the local application-support folder (the
#   first absolute folder of XDG_DATA_DIRS, else /usr/local/share), as
#   Korvane/Tamboro/Help/en_mac/index.html: the start page the Help command opens.
#
# Usage: scripts/install-user-files.sh BUILD_FOLDER
# BUILD_FOLDER holds tools/factorykit/factorykit and resources.resembed (a release or test
# build); nothing else of it is used, and nothing installed refers back to it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_folder=$(dirname "$here")
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 BUILD_FOLDER" >&2
    exit 2
fi
build=$(cd "$1" && pwd)

# The folders as the program computes them (docs/preferences-and-folders.md): relative
# values of the XDG variables do not count.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
case "${XDG_DATA_HOME:-}" in
    /*) user_share=$XDG_DATA_HOME ;;
    *) user_share=$home/.local/share ;;
esac
local_share=/usr/local/share
IFS=: read -r -a data_dirs <<< "${XDG_DATA_DIRS:-}"
for dir in "${data_dirs[@]}"; do
    case "$dir" in
        /*) local_share=$dir; break ;;
    esac
done

# ---- The factory kit
kits="${user_share%/}/Tamboro/Kits"
kit="$kits/default.tamboro"
# A copy made by an earlier version of this step took its sample paths from the build tree
# it was copied from. It is kept beside, under a name the kit list does not show, and the
# start-up kit is made anew.
if [ -f "$kit/Contents/Resources/Tamboro.kit" ] &&
    python3 -c 'import sys; sys.exit(0 if "/generated/factory/".encode("utf-16-be") in open(sys.argv[1], "rb").read() else 1)' \
        "$kit/Contents/Resources/Tamboro.kit"; then
    aside="$kit.build-tree-copy-$(date +%Y%m%d-%H%M%S)"
    mv "$kit" "$aside"
    echo "The start-up kit referred to samples in a build folder; it is kept as $aside"
fi
if [ -e "$kit" ]; then
    echo "Start-up kit: $kit"
else
    mkdir -p "$kits"
    "$build/tools/factorykit/factorykit" --output "${user_share%/}/Tamboro" --resources "$build/resources.resembed"
    echo "Installed the factory kit as the start-up kit: $kit"
fi

# ---- The help pages (the program's language "en")
help="${local_share%/}/Korvane/Tamboro/Help/en_mac"
as_needed=()
probe=$help
while [ ! -e "$probe" ]; do probe=$(dirname "$probe"); done
if [ ! -w "$probe" ] && [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
        as_needed=(sudo)
    else
        echo "Cannot write $help (no permission, no sudo): the Help command will find no help" >&2
        exit 0
    fi
fi
"${as_needed[@]}" mkdir -p "$help"
"${as_needed[@]}" cp -R "$source_folder/resources/Help/en/." "$help/"
echo "Installed the help: $help/index.html"
