#!/usr/bin/env bash
# The committed icons are exactly what scripts/make-icons.sh makes from the SVGs.
# usage: tst_make_icons.sh REPOSITORY_ROOT
set -euo pipefail

root=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$root/scripts/make-icons.sh" "$out/generated"
if diff -r "$root/app/resources/icons/generated" "$out/generated"; then
    echo "make-icons.sh reproduces all $(ls "$out/generated" | wc -l) committed files"
else
    echo "the committed icons differ from what make-icons.sh makes now: run it and commit" >&2
    exit 1
fi
