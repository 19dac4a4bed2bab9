#!/usr/bin/env bash
# Makes po/penrook.pot afresh from the sources (xgettext for the C++ and the pages'
# scripts, po-extract-pages.py for the pages' HTML and the skill rule table), lists
# the files read in po/POTFILES, and merges the template into each catalogue of
# po/LINGUAS (new texts arrive untranslated, changed ones fuzzy, for a translator).
#   scripts/update-po.sh [--pot-only OUT.pot [--list OUT_POTFILES]]
set -euo pipefail
cd "$(dirname "$0")/.."
out=po/penrook.pot
list=po/POTFILES
pot_only=0
if [ "${1:-}" = "--pot-only" ]; then pot_only=1; out=$2; list=/dev/null; fi
if [ "${3:-}" = "--list" ]; then list=$4; fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The sources git knows of; a copy without .git (a source tarball, the fresh-root
# check) lists the same files from the tree, less the generated vendor bundles.
sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- "$@"
  else
    local patterns=()
    for p in "$@"; do patterns+=(-o -path "./$p"); done
    find . -type f \( "${patterns[@]:1}" \) -not -path './web/vendor/*' | sed 's|^\./||'
  fi
}
{
  sources 'src/*.cpp' 'src/*.h' | LC_ALL=C sort -u
  sources 'web/*.js' 'web/*.html' 'web/*.json' | grep -v '^web/vendor/' | LC_ALL=C sort -u
} > "$tmp/POTFILES"
grep -E '\.(cpp|h)$' "$tmp/POTFILES" > "$tmp/native"
grep -E '\.js$' "$tmp/POTFILES" > "$tmp/scripts"
grep -E '\.(html|json)$' "$tmp/POTFILES" > "$tmp/pages"

common=(--from-code=UTF-8 --add-comments=TRANSLATORS: --no-wrap --package-name=PenRook
        --msgid-bugs-address=https://penrook.app --force-po)
xgettext "${common[@]}" -L C++ -k -k_ -kN_ -kC_:1c,2 -kNC_:1c,2 -kngettext:1,2 \
  -f "$tmp/native" -o "$tmp/native.pot"
xgettext "${common[@]}" -L JavaScript -k -kt -ktc:1c,2 -ktn:1,2 -kN_ -f "$tmp/scripts" -o "$tmp/scripts.pot"
python3 scripts/po-extract-pages.py "$tmp/pages.pot" $(cat "$tmp/pages" "$tmp/scripts")
# The headers say CHARSET until a text needs more than ASCII; the catalogue is UTF-8.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$tmp"/*.pot
python3 scripts/po-join.py "$tmp/all.pot" "$tmp/native.pot" "$tmp/scripts.pot" "$tmp/pages.pot"
# No date in the template: it changes only when the texts do.
sed -e '/^"POT-Creation-Date:/d' -e 's/^"Project-Id-Version: PACKAGE VERSION\\n"/"Project-Id-Version: PenRook\\n"/' \
  "$tmp/all.pot" > "$out"
cp "$tmp/POTFILES" "$list"
[ "$pot_only" = 1 ] && exit 0

grep -v '^#' po/LINGUAS | while read -r lang; do
  [ -n "$lang" ] || continue
  if [ -f "po/$lang.po" ]; then
    msgmerge --quiet --no-wrap --update --backup=none "po/$lang.po" "$out"
  else
    msginit --no-translator --no-wrap --locale="$lang.UTF-8" -i "$out" -o "po/$lang.po"
  fi
done
