#!/usr/bin/env bash
# A newer installer replaces the installed one in place, in a new Wine prefix: the package of
# this build, then a second build of a higher version from the same files with README.txt
# changed, one file gone and one added. Afterwards there is one entry under "Apps", of the new
# version, with the new build's files only and one Start menu shortcut; the older package then
# refuses to go back over it; `msiexec /x` of the newer one leaves nothing of either.
#   tst_msi_upgrade.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2

work=$(mktemp -d)
desktop_dir=$work/desktop
mkdir -p "$desktop_dir"
. "$source_dir/tests/windows/desktop.sh"
. "$source_dir/tests/windows/installer.sh"
cleanup() {
    desktop_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$desktop_dir/msiexec.log" ] && tail -n 20 "$desktop_dir/msiexec.log" >&2
    exit 1
}
contents() {
    (cd "$1" && find . -type f -exec md5sum {} + | LC_ALL=C sort -k 2)
}

packages=$("$source_dir/scripts/package-windows.sh" "$build_dir" "$work")
zip=$(grep '\.zip$' <<<"$packages")
old_msi=$(grep '\.msi$' <<<"$packages")
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
new_version=${version%.*}.$((${version##*.} + 1))

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked"
new_build=$work/unpacked/$(basename "$zip" .zip)
printf 'Sarvelo %s\r\n' "$new_version" >"$new_build/README.txt"
rm "$new_build/LICENSES/MinGW-w64/GPL-3.0.txt"
printf 'added in %s\r\n' "$new_version" >"$new_build/LICENSES/added.txt"
mkdir "$work/newer"
new_msi=$("$source_dir/scripts/package-msi.sh" "$new_build" "$new_version" "$work/newer")

installer_new_prefix "$work/prefix"
installer_run /i "$old_msi" || fail "msiexec /i of $version ended with status $?"
old_entry=$(installer_entries)
[ "${old_entry#*|}" = "$version|The Sarvelo developers" ] || fail "after $version: \"$old_entry\""

installer_run /i "$new_msi" || fail "msiexec /i of $new_version ended with status $?"
entries=$(installer_entries)
[ "$(wc -l <<<"$entries")" -eq 1 ] && [ "${entries#*|}" = "$new_version|The Sarvelo developers" ] ||
    fail "the entries under Apps after the upgrade: \"$entries\""
[ "${entries%%|*}" != "${old_entry%%|*}" ] || fail "the upgrade kept the old product's entry"
folder=$(installer_folder)
diff <(contents "$new_build") <(contents "$folder") >"$work/difference" ||
    fail "the installed files are not the newer build's: $(head -n 10 "$work/difference")"
[ "$(installer_shortcuts | wc -l)" -eq 1 ] || fail "the shortcuts: $(installer_shortcuts)"
[ "$(installer_product_icons | wc -l)" -eq 1 ] || fail "installed products: $(installer_product_icons)"

# Going back is refused, and leaves the newer version as it was.
installer_run /i "$old_msi" && fail "the older package installed over the newer one"
[ "$(installer_entries)" = "$entries" ] || fail "after the refused downgrade: $(installer_entries)"
diff <(contents "$new_build") <(contents "$folder") >"$work/difference" ||
    fail "the refused downgrade changed the files: $(head -n 10 "$work/difference")"

installer_run /x "$new_msi" || fail "msiexec /x ended with status $?"
[ ! -e "$folder" ] || fail "the uninstall left $(find "$folder" | head -n 10)"
[ -z "$(installer_entries)" ] || fail "an entry under Apps is left: $(installer_entries)"
[ -z "$(installer_shortcuts)" ] || fail "a shortcut is left: $(installer_shortcuts)"
values=$(installer_registry | grep -i sarvelo || true)
[ -z "$values" ] || fail "the registry still names Sarvelo: $(head -n 10 <<<"$values")"
echo "PASS: $new_version replaced $version in place and went without a trace"
