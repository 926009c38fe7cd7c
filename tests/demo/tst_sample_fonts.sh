#!/usr/bin/env bash
# Every character of the demo's sample text has a font the demo installs: a character no font
# covers shows as a box. usage: tst_sample_fonts.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bash "$source_dir/scripts/make-sample-db.sh" "$work/sample.db"
sqlite3 "$work/sample.db" >"$work/text" <<'SQL'
SELECT name FROM customers; SELECT city FROM customers WHERE city IS NOT NULL;
SELECT name FROM products; SELECT note FROM orders WHERE note IS NOT NULL;
SQL
# The characters beyond ASCII, one a line, as code points in hex.
python3 -c '
import sys
for c in sorted(set(sys.stdin.read()) - set(map(chr, range(128)))):
    print("%x" % ord(c))' <"$work/text" >"$work/characters"
[ -s "$work/characters" ] || { echo "FAIL: the sample holds no text beyond ASCII" >&2; exit 1; }

missing=()
while read -r code; do
    [ -n "$(fc-list ":charset=$code" family)" ] || missing+=("U+$code")
done <"$work/characters"
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: no installed font shows ${missing[*]} (scripts/deps.sh demo installs the fonts)" >&2
    exit 1
fi
echo "PASS: a font covers each of the sample's $(wc -l <"$work/characters") characters beyond ASCII"
