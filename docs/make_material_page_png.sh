#!/bin/sh
# Paints docs/material-page.png: the material page on a small folder made from the sample material
# (three pairs and one collection; one word still without a recording).
#   sh docs/make_material_page_png.sh [BUILD_DIR]     (default build/debug, built already)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/debug}
sample=$root/data/archive

work=$(mktemp -d /tmp/tvx_material_png.XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
folder="$work/Materiał Kasi"
mkdir -p "$folder/pictures" "$folder/recordings"
printf '# rodzaj\tpoziom\tsłowa\npary\t1\tlas\tlis\npary\t1\tmiska\tmaska\npary\t1\tklucz\tklacz\nkolekcje\t1\tkot\tkos\tkosz\tkoza\n' \
    > "$folder/material.tsv"
for w in las lis miska maska klucz klacz kot kos kosz koza; do
    cp "$sample/pic/$w.jpg" "$folder/pictures/"
    [ "$w" = klacz ] || cp "$sample/wav/$w.wav" "$folder/recordings/"
done
"$build/tevuno-material" "$folder" --png "$here/material-page.png"
