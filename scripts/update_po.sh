#!/usr/bin/env bash
# The message catalogs. Every text the sources of host/, tools/ and toolkit/ mark for translation
# (Tr, TrMark, TrN) is extracted by xgettext and merged into po/pl.po (a new text comes untranslated,
# a changed one marked fuzzy: translate them there); po/en.po is made from the source texts.
#   scripts/update_po.sh           brings po/pl.po and po/en.po up to date with the sources
#   scripts/update_po.sh --check   changes nothing; fails when a marked text has no Polish
#                                  translation (or a fuzzy one), a translation's % directives do
#                                  not match its source text's, or po/en.po is not what it would make
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
check=false
[ "${1:-}" = --check ] && check=true
for tool in xgettext msgmerge msgen msgcmp msgfmt msgattrib; do
  command -v "$tool" >/dev/null || { echo "update_po.sh: $tool is missing (Debian's gettext package)" >&2; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

find host tools toolkit \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort >"$tmp/files"
xgettext --force-po --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=TrMark --keyword=TrN:1,2 \
  --add-comments=TRANSLATORS: --sort-by-file --no-wrap --package-name=tevuno --files-from="$tmp/files" \
  --output="$tmp/tevuno.pot"
# Only the source texts, no file positions and no date: the catalogs change when a text does, not
# when a line moves or the script runs again.
msgattrib --force-po --no-location --no-wrap "$tmp/tevuno.pot" | grep -v -e '^"POT-Creation-Date: ' -e '^"Report-Msgid-Bugs-To: ' \
  >"$tmp/clean.pot"
mv "$tmp/clean.pot" "$tmp/tevuno.pot"
msgmerge --force-po --quiet --no-wrap --no-location --no-fuzzy-matching --output-file="$tmp/pl.po" po/pl.po "$tmp/tevuno.pot"
msgattrib --force-po --no-obsolete --no-wrap "$tmp/pl.po" --output-file="$tmp/pl.po"
# English: the source texts themselves, under a header of its own.
{
  cat <<'HEADER'
# English messages of the Tevuno programs: the source texts themselves (made by scripts/update_po.sh).
msgid ""
msgstr ""
"Project-Id-Version: tevuno\n"
"PO-Revision-Date: 2027-01-03 00:00+0000\n"
"Last-Translator: Tevuno developers\n"
"Language-Team: English\n"
"Language: en\n"
"MIME-Version: 1.0\n"
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"
HEADER
  msgen --force-po --no-wrap "$tmp/tevuno.pot" | awk 'started { print } /^$/ && !started { started = 1; print }'
} >"$tmp/en.po"

if ! $check; then
  cp "$tmp/pl.po" po/pl.po
  cp "$tmp/en.po" po/en.po
  untranslated=$(msgattrib --untranslated --no-wrap po/pl.po | grep -c '^msgid "' || true)
  fuzzy=$(msgattrib --only-fuzzy --no-wrap po/pl.po | grep -c '^msgid "' || true)
  echo "po/pl.po: $((untranslated > 0 ? untranslated - 1 : 0)) untranslated, $((fuzzy > 0 ? fuzzy - 1 : 0)) fuzzy"
  exit 0
fi

status=0
# Every text of the sources has its translation, neither missing nor fuzzy.
msgcmp po/pl.po "$tmp/tevuno.pot" || status=1
if msgattrib --only-fuzzy po/pl.po | grep -q '^#, fuzzy'; then
  echo "po/pl.po has fuzzy translations:" >&2
  msgattrib --only-fuzzy --no-wrap po/pl.po | grep '^msgid' >&2
  status=1
fi
msgfmt --check --output-file=/dev/null po/pl.po || status=1
msgfmt --check --output-file=/dev/null po/en.po || status=1
cmp -s po/en.po "$tmp/en.po" || { echo "po/en.po is not up to date: run scripts/update_po.sh" >&2; status=1; }
exit $status
