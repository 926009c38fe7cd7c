#!/usr/bin/env bash
# Makes the Windows installer sarvelo-<version>-windows-x64.msi from the folder the portable zip
# is made of, so that the two hold the same files:
#   scripts/package-msi.sh FOLDER VERSION OUTPUT_DIR
# scripts/package-windows.sh calls it with its own folder and the project's version. The
# package installs per machine into C:\Program Files\Sarvelo, with a Start menu shortcut; its
# WiX source is app/resources/sarvelo.wxs, built with Debian's wixl.
set -euo pipefail

[ $# -eq 3 ] || { echo "usage: $0 FOLDER VERSION OUTPUT_DIR" >&2; exit 2; }
folder=$(realpath "$1") version=$2 out_dir=$(realpath "$3")
cd "$(dirname "$0")/.."
[ -f "$folder/sarvelo.exe" ] || { echo "No sarvelo.exe in $folder" >&2; exit 1; }
# Windows Installer compares the first three fields, of at most 255, 255 and 65535.
[[ $version =~ ^([0-9]{1,3})\.([0-9]{1,3})\.([0-9]{1,5})$ ]] &&
    ((10#${BASH_REMATCH[1]} <= 255 && 10#${BASH_REMATCH[2]} <= 255 &&
        10#${BASH_REMATCH[3]} <= 65535)) ||
    { echo "The version \"$version\" is not MAJOR.MINOR.PATCH up to 255.255.65535," \
        "as Windows Installer needs" >&2; exit 1; }
scripts/deps.sh windows

source=$PWD/app/resources
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# wixl takes the files' paths relative to the folder it runs in.
ln -s "$folder" "$work/files"
ln -s "$source/icons/generated/sarvelo.ico" "$work/sarvelo.ico"
# One component per file, named after its path, so a rebuild names them the same; 64-bit
# components, as the package installs into the 64-bit Program Files.
(cd "$work" && find files/ -type f | LC_ALL=C sort |
    wixl-heat -p files/ --component-group ProgramFiles --var var.SourceDir \
        --directory-ref INSTALLDIR) | sed 's/Guid="\*"/Guid="*" Win64="yes"/' >"$work/files.wxs"

# Made in the scratch folder, so that a build that fails half way leaves no package behind.
msi=$work/sarvelo.msi
(cd "$work" && wixl --arch x64 -D Version="$version" -D SourceDir=files -D Icon=sarvelo.ico \
    -o "$msi" "$source/sarvelo.wxs" files.wxs)
# wixl leaves out IncludeMaximum, without which another build of the same version would go in
# beside the installed one as a second entry: the row is written again with that flag (512).
# A key column cannot be updated, so the row is replaced.
upgrade_row=$(msiinfo export "$msi" Upgrade | tr -d '\r' | awk -F '\t' -v q="'" '
    $7 == "WIX_UPGRADE_DETECTED" {
        attributes = $5 + (int($5 / 512) % 2 ? 0 : 512)
        printf "VALUES (%s%s%s, %s%s%s, %s%s%s, %d, %s%s%s)",
            q, $1, q, q, $2, q, q, $3, q, attributes, q, $7, q }')
[ -n "$upgrade_row" ] || { echo "The installer has no row for the versions it replaces" >&2; exit 1; }
msibuild "$msi" -q "DELETE FROM \`Upgrade\` WHERE \`ActionProperty\` = 'WIX_UPGRADE_DETECTED'" \
    -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMin\`, \`VersionMax\`, \`Attributes\`,
        \`ActionProperty\`) $upgrade_row"
package=$out_dir/sarvelo-$version-windows-x64.msi
mv -f "$msi" "$package"
echo "$package"
