#!/usr/bin/env bash
# The installer, read with msitools as Windows Installer reads it: every table opens without an
# error, it holds the zip's files byte for byte, and its rows install per machine into
# Program Files\Sarvelo with a Start menu shortcut, replacing any older version in place.
#   tst_msi_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1 build_dir=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

packages=$("$source_dir/scripts/package-windows.sh" "$build_dir" "$work")
zip=$(grep '\.zip$' <<<"$packages")
msi=$(grep '\.msi$' <<<"$packages")
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
[ "$(basename "$msi")" = "sarvelo-$version-windows-x64.msi" ] || fail "the installer is named $msi"

tables=$(msiinfo tables "$msi" 2>"$work/errors") || fail "msiinfo tables: $(cat "$work/errors")"
[ ! -s "$work/errors" ] || fail "msiinfo tables: $(cat "$work/errors")"
for table in File Component Directory Feature FeatureComponents Media Property Icon Shortcut \
    Registry Upgrade LaunchCondition InstallExecuteSequence InstallUISequence; do
    grep -q -x "$table" <<<"$tables" || fail "no table $table among: $(echo $tables)"
done
# A table's binary fields are exported as files, into a folder named after it in the current one.
cd "$work"
for table in $tables; do
    [[ $table == _* ]] && continue
    msiinfo export "$msi" "$table" 2>"$work/errors" | tr -d '\r' >"$work/$table.idt" ||
        fail "msiinfo export $table: $(cat "$work/errors")"
    [ ! -s "$work/errors" ] || fail "msiinfo export $table: $(cat "$work/errors")"
done

mkdir "$work/zip" "$work/msi"
unzip -q "$zip" -d "$work/zip"
msiextract -C "$work/msi" "$msi" >/dev/null 2>"$work/errors" ||
    fail "msiextract: $(cat "$work/errors")"
diff -r "$work/zip/$(basename "$zip" .zip)" "$work/msi/Sarvelo" >"$work/difference" ||
    fail "the installer holds other files than the zip: $(head -n 20 "$work/difference")"

# Rows every package of this program has, whatever its files: table, then the row's first
# fields as msiinfo exports them. The UpgradeCode is how a newer package finds the one it
# replaces, so it never changes; every version up to this one's, itself included (768: both
# ends inclusive), is replaced.
tab=$'\t'
upgrade_code='{3197F20C-03B0-48ED-8653-1114BC458ACA}'
rows=(
    "Property|ProductName${tab}Sarvelo"
    "Property|ProductVersion${tab}$version"
    "Property|Manufacturer${tab}The Sarvelo developers"
    "Property|UpgradeCode${tab}$upgrade_code"
    "Property|ALLUSERS${tab}1"
    "Property|ARPPRODUCTICON${tab}sarvelo.ico"
    "Property|ARPCOMMENTS${tab}Released under the MIT licence."
    "Directory|ProgramFiles64Folder${tab}TARGETDIR${tab}."
    "Directory|INSTALLDIR${tab}ProgramFiles64Folder${tab}Sarvelo"
    "Directory|ProgramMenuFolder${tab}TARGETDIR${tab}."
    "Upgrade|$upgrade_code${tab}0.0.0${tab}$version${tab}${tab}768${tab}${tab}WIX_UPGRADE_DETECTED"
    "Upgrade|$upgrade_code${tab}$version${tab}${tab}${tab}2${tab}${tab}WIX_DOWNGRADE_DETECTED"
    "Property|SecureCustomProperties${tab}WIX_UPGRADE_DETECTED;WIX_DOWNGRADE_DETECTED"
    "InstallExecuteSequence|FindRelatedProducts"
    "InstallExecuteSequence|RemoveExistingProducts"
    "InstallExecuteSequence|CreateShortcuts"
    "Icon|sarvelo.ico${tab}Icon.sarvelo.ico"
    "LaunchCondition|NOT WIX_DOWNGRADE_DETECTED${tab}A newer version of Sarvelo is already installed."
)
for row in "${rows[@]}"; do
    table=${row%%|*} fields=${row#*|}
    awk -v row="$fields" -F "$tab" 'index($0, row "\t") == 1 || $0 == row { found = 1 }
        END { exit !found }' "$work/$table.idt" ||
        fail "no row \"${fields//$tab/ | }\" in table $table"
done

# The shortcut is in the Start menu, starts the installed program in its folder, with the icon.
shortcut=$(awk -F "$tab" 'NR == 4 { print $2 "|" $3 "|" $5 "|" $9 "|" $12 }' "$work/Shortcut.idt")
[ "$shortcut" = "ProgramMenuFolder|Sarvelo|[INSTALLDIR]sarvelo.exe|sarvelo.ico|INSTALLDIR" ] ||
    fail "the shortcut is \"$shortcut\" (folder, name, target, icon, working folder)"
[ "$(tail -n +4 "$work/Shortcut.idt" | wc -l)" -eq 1 ] || fail "more than one shortcut"
# The one registry value names the entry's icon, in the entry Windows Installer makes (root 2:
# HKEY_LOCAL_MACHINE).
registry=$(awk -F "$tab" 'NR > 3 { print $2 "|" $3 "|" $4 "|" $5 }' "$work/Registry.idt")
[ "$registry" = '2|Software\Microsoft\Windows\CurrentVersion\Uninstall\[ProductCode]|DisplayIcon|[INSTALLDIR]sarvelo.exe,0' ] ||
    fail "the registry values are \"$registry\""
msiinfo extract "$msi" Icon.sarvelo.ico | cmp -s - "$source_dir/app/resources/icons/generated/sarvelo.ico" ||
    fail "the package's icon is not the program's"

# Every component is 64-bit (attribute 256), as the package installs into the 64-bit folder.
narrow=$(awk -F "$tab" 'NR > 3 && int($4 / 256) % 2 == 0 { print $1 }' "$work/Component.idt")
[ -z "$narrow" ] || fail "components not marked 64-bit: $(head -n 3 <<<"$narrow")"

summary=$(msiinfo suminfo "$msi")
grep -q -x 'Template: x64;1033' <<<"$summary" || fail "the package is not for x64: $summary"
grep -q -F 'MIT licence' <<<"$summary" || fail "the package's comments name no licence: $summary"
echo "PASS: $(basename "$msi") holds the zip's $(find "$work/msi" -type f | wc -l) files"
