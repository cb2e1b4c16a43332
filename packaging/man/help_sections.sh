#!/usr/bin/env bash
# Writes a help2man include file with more of a program's own help texts, one man page section
# each, laid out as the program prints them.
# Usage: help_sections.sh OUT PROGRAM "SECTION TITLE|ARGUMENTS..." ...
#   e.g. help_sections.sh tvxpack.h2m build/tvxpack "CREATE|create --help" "BUILD|build --help"
set -euo pipefail
out="$1" program="$2"
shift 2
{
  for section in "$@"; do
    title="${section%%|*}"
    read -r -a args <<<"${section#*|}"
    echo "[$title]"
    echo ".nf"
    # A help text stays out of roff's way: backslashes are printed as such, and a line that starts
    # with a dot or an apostrophe is not a request.
    "$program" "${args[@]}" 2>&1 | sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
    echo ".fi"
    echo
  done
} >"$out.part"
mv "$out.part" "$out"
