#!/bin/sh
# Rebuilds data/archive/, the folder the build packs into tvx_Tolvamir.dat, from the committed
# sources in data/material/. The generated media are committed too, so a fresh checkout only packs;
# run this after changing the material or the pictures list.
#
# Needs: Debian packages librsvg2-bin (rsvg-convert), imagemagick (convert), espeak-ng, sox,
# python3, npm; and the npm package @twemoji/svg, which is installed into a temporary folder.
set -eu

TWEMOJI_VERSION=15.0.0
here=$(cd "$(dirname "$0")" && pwd)
data=$(dirname "$here")

for tool in rsvg-convert convert espeak-ng sox python3 npm; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make_data.sh: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d /tmp/tvx_make_data.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM

echo "Installing @twemoji/svg@$TWEMOJI_VERSION into $work"
npm install --prefix "$work/npm" --no-audit --no-fund --silent "@twemoji/svg@$TWEMOJI_VERSION"

python3 "$here/make_media.py" --twemoji "$work/npm/node_modules/@twemoji/svg" --out "$work/archive"

# Replace the old folder only once the new one is complete.
rm -rf "$data/archive.old"
if [ -d "$data/archive" ]; then mv "$data/archive" "$data/archive.old"; fi
mv "$work/archive" "$data/archive"
rm -rf "$data/archive.old"
echo "data/archive: $(find "$data/archive" -type f | wc -l) files, $(du -sh "$data/archive" | cut -f1)"
