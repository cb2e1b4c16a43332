#!/usr/bin/env bash
# Every C and C++ source of the project is laid out by clang-format with the project's .clang-format.
# Lists the files that are not and fails when there is one; `scripts/check_format.sh --fix` lays them out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "Not laid out by clang-format (scripts/check_format.sh --fix lays them out):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "every source laid out by clang-format"
