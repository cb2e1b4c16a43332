#!/usr/bin/env bash
# End to end: the bash completion of the three programs, with the programs of the build folder
# answering their own --help. Each case is the words typed so far (the last one being completed)
# and the words the completion must offer.
# Usage: completion.sh SOURCE_DIR BUILD_DIR   (skips with 77 without Debian's bash-completion)
set -uo pipefail
source_dir="$1" build="$2"
[ -r /usr/share/bash-completion/bash_completion ] || { echo "no bash-completion"; exit 77; }
source /usr/share/bash-completion/bash_completion
source "$source_dir/packaging/completion/tevuno-host"
export PATH="$build:$PATH"

# The words offered after typing "$@", sorted, on one line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local function
  function=$(complete -p "$1" | sed -E 's/.*-F ([^ ]+) .*/\1/')
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

cases=(
  "tevuno-host ''|export goal note patient report store"
  "tevuno-host st|store"
  "tevuno-host --pa|--patient"
  "tevuno-host --ver|--version"
  "tevuno-host store ''|backup check copy grant migrate trail"
  "tevuno-host goal ''|add list remove"
  "tevuno-host goal add --in|--in-a-row"
  "tevuno-host goal add --kind ''|kolekcje pary"
  "tevuno-host note --tr|--training"
  "tevuno-host store copy --t|--to"
  "tevuno-host patient ''|assign export list purge remove"
  "tevuno-host patient purge --y|--yes"
  "tevuno-host store grant --p|--password"
  "tevuno-host store copy --|--from --to"
  "tevuno-host export --fo|--format"
  "tevuno-host export --format ''|csv csv-pl json xlsx"
  "tevuno-host --headless --sim|--simulate"
  "tevuno-host --headless --seed 3 --tr|--trace --trainings"
  "tvxpack c|check create"
  "tvxpack build --s|--slow --speak-missing --standard"
  "tevuno-material --v|--version"
)
failed=0
for c in "${cases[@]}"; do
  eval "words=(${c%%|*})"
  want="${c#*|}"
  got=$(offered "${words[@]}")
  if [ "$got" != "$want" ]; then
    echo "completing '${c%%|*}': got '$got', expected '$want'"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "ok"
exit $failed
