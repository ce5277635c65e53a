#!/usr/bin/env bash
# Makes the desktop know Tamboro: a desktop entry that opens the files a file manager hands
# it ("Open with", %F: the host's command line is its open-documents path) and the file types
# of Tamboro's documents, both in the user's own XDG folders. The desktop's caches are
# refreshed only where their tools are installed.
#
#   scripts/install-desktop.sh PATH/TO/tamborohost
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || [ ! -x "$1" ]; then
    echo "usage: $0 PATH/TO/tamborohost" >&2
    exit 2
fi
host="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
applications="$data/applications"
mime="$data/mime"
mkdir -p "$applications" "$mime/packages"

# Exec takes the program as one quoted argument: inside the quotes the desktop entry format
# escapes '"', '`', '$' and '\' with a backslash (and the file format's own escaping doubles
# the backslash again). sed's replacement then needs its own '\', '&' and '|' escaped.
exec_quoted=$(printf '%s' "$host" | sed -e 's/[\\]/\\\\\\\\/g' -e 's/["`$]/\\\\&/g')
exec_quoted="\"$exec_quoted\""
sed_text=$(printf '%s' "$exec_quoted" | sed -e 's/[\\&|]/\\&/g')
sed "s|@EXEC@|$sed_text|" resources/desktop/tamboro.desktop.in >"$applications/tamboro.desktop.new"
mv "$applications/tamboro.desktop.new" "$applications/tamboro.desktop"
cp resources/desktop/tamboro-mime.xml "$mime/packages/tamboro.xml"
echo "Desktop entry: $applications/tamboro.desktop"
echo "File types: $mime/packages/tamboro.xml"

if command -v update-desktop-database >/dev/null; then
    update-desktop-database -q "$applications" || true
fi
if command -v update-mime-database >/dev/null; then
    update-mime-database "$mime" >/dev/null 2>&1 || true
fi
