#!/usr/bin/env bash
# Makes the Debian package build/package/tevuno_<version>_<arch>.deb: a release build of the
# programs, the exercise module and the sample archive with the man pages, installed as
# packaging/CMakeLists.txt lays them out, its dependencies computed from the binaries. Then checks
# the package: lintian (no error), desktop-file-validate, and no path of this machine inside it.
# Usage: scripts/package.sh        (PACKAGE_JOBS=N limits the parallel build, default all cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

bash scripts/setup.sh package

version=$(sed -n 's/^project(Tolvamir VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ -z "$version" ] || [ "$version" != "$logged" ]; then
  echo "package.sh: CMakeLists.txt says version '$version', packaging/debian/changelog '$logged';" >&2
  echo "add a changelog entry for $version first" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
out=build/package
deb=$out/tevuno_${version}_${arch}.deb

# dpkg-buildpackage works in a folder holding debian/ and writes the package beside that folder;
# the build folder obj/ stays between runs, so a second run only builds what changed.
work=$out/tevuno-$version
rm -rf "$work" "$deb"
mkdir -p "$work"
cp -r packaging/debian "$work/debian"
ln -s "$source_dir" "$work/src"
started=$(date +%s)
(cd "$work" && dpkg-buildpackage --build=binary --no-pre-clean --no-sign -j"${PACKAGE_JOBS:-auto}")
echo "package.sh: built $deb in $(($(date +%s) - started)) s"

# The checks.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
dpkg-deb -x "$deb" "$check/root"
desktop-file-validate "$check"/root/usr/share/applications/*.desktop
for path in "$source_dir" "$(realpath "$source_dir")"; do
  if found=$(grep -rlF -- "$path" "$check/root"); then
    echo "package.sh: the package holds a path of this machine ($path):" >&2
    echo "$found" | sed "s|^$check/root||" >&2
    exit 1
  fi
done
lintian --fail-on error --display-info "$deb"
echo "package.sh: $deb checked ($(du -k "$deb" | cut -f1) kB): lintian, desktop-file-validate, no build paths"
