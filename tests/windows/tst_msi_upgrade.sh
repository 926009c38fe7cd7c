#!/usr/bin/env bash
# Installers of one product replace each other in place, in a new Wine prefix: this build's
# package, another build of the same version with README.txt changed, then a build of a higher
# version with a file changed, one gone and one added, then this build's package again, which
# refuses to go back. After each there is one entry under "Apps", of the version expected, with
# that build's files only and one Start menu shortcut; `msiexec /x` of the last one leaves
# nothing of any of them.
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

packages=$("$source_dir/scripts/package-windows.sh" "$build_dir" "$work")
zip=$(grep '\.zip$' <<<"$packages")
old_msi=$(grep '\.msi$' <<<"$packages")
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
new_version=${version%.*}.$((${version##*.} + 1))

# Each build is a folder of files and a package made from it.
build_from_zip() {
    mkdir -p "$work/$1"
    unzip -q "$zip" -d "$work/$1"
    mv "$work/$1/$(basename "$zip" .zip)" "$work/$1/files"
}
build_from_zip this
cp "$old_msi" "$work/this/"
build_from_zip rebuilt
printf 'Sarvelo %s, built again\r\n' "$version" >"$work/rebuilt/files/README.txt"
"$source_dir/scripts/package-msi.sh" "$work/rebuilt/files" "$version" "$work/rebuilt" >/dev/null
build_from_zip newer
printf 'Sarvelo %s\r\n' "$new_version" >"$work/newer/files/README.txt"
rm "$work/newer/files/LICENSES/MinGW-w64/GPL-3.0.txt"
printf 'added in %s\r\n' "$new_version" >"$work/newer/files/LICENSES/added.txt"
"$source_dir/scripts/package-msi.sh" "$work/newer/files" "$new_version" "$work/newer" >/dev/null

installer_new_prefix "$work/prefix"
folder=$(installer_folder)
# The build installed, msiexec's exit status, and the build and version installed after it.
# A refusal is ERROR_INSTALL_FAILURE, 1603, of which a Unix exit status keeps the low 8 bits.
refused=$((1603 % 256))
steps=(
    "this|0|this|$version"
    "rebuilt|0|rebuilt|$version"
    "newer|0|newer|$new_version"
    "this|$refused|newer|$new_version"
)
for step in "${steps[@]}"; do
    IFS='|' read -r build status installed installed_version <<<"$step"
    outcome=0
    installer_run /i "$work/$build"/*.msi || outcome=$?
    [ "$outcome" = "$status" ] || fail "installing $build: status $outcome instead of $status"
    entries=$(installer_entries)
    [ "$(wc -l <<<"$entries")" -eq 1 ] &&
        [ "${entries#*|}" = "$installed_version|The Sarvelo developers" ] ||
        fail "after installing $build, the entries under Apps are \"$entries\""
    diff <(installer_contents "$work/$installed/files") <(installer_contents "$folder") \
        >"$work/difference" ||
        fail "after installing $build, the files are not $installed's: $(head -n 10 "$work/difference")"
    [ "$(installer_shortcuts | wc -l)" -eq 1 ] || fail "after installing $build: $(installer_shortcuts)"
    [ "$(installer_product_icons | wc -l)" -eq 1 ] ||
        fail "after installing $build, the products: $(installer_product_icons)"
done
new_msi=$(echo "$work/newer"/*.msi)

installer_run /x "$new_msi" || fail "msiexec /x ended with status $?"
[ ! -e "$folder" ] || fail "the uninstall left $(find "$folder" | head -n 10)"
[ -z "$(installer_entries)" ] || fail "an entry under Apps is left: $(installer_entries)"
[ -z "$(installer_shortcuts)" ] || fail "a shortcut is left: $(installer_shortcuts)"
values=$(installer_registry | grep -i sarvelo || true)
[ -z "$values" ] || fail "the registry still names Sarvelo: $(head -n 10 <<<"$values")"
echo "PASS: $new_version replaced $version in place and went without a trace"
