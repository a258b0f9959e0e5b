#!/usr/bin/env bash
# Brings the driver's German catalog (sample/po/de_DE.po) up to the texts in the sources: the
# build collects them into driver.pot, and msgmerge adds the new texts to the catalog (empty,
# to be translated) and marks those no longer used as obsolete. Then lists what is left to
# translate. BUILD_DIR=build (default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" --target driver_catalog >/dev/null
msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-wrap --no-location \
  sample/po/de_DE.po "$build_dir/sample/driver.pot"
msgattrib --no-obsolete --no-wrap -o sample/po/de_DE.po sample/po/de_DE.po
if msgcmp sample/po/de_DE.po "$build_dir/sample/driver.pot" 2>/dev/null; then
  echo "update-catalog: every text has its German translation"
else
  echo "update-catalog: still to translate in sample/po/de_DE.po:"
  # Whole entries, past the header: texts of several lines start with msgid "".
  msgattrib --untranslated --no-wrap sample/po/de_DE.po | sed '1,/^$/d' | grep -v '^msgstr' || true
fi
