#!/usr/bin/env bash
# Makes the portable zip sarvelo-<version>-windows-x86_64.zip and the installer
# sarvelo-<version>-windows-x64.msi from a Windows build, and prints their paths:
#   scripts/package-windows.sh [BUILD_DIR [OUTPUT_DIR]]     (defaults: build-windows, BUILD_DIR)
# The zip holds sarvelo.exe, the Qt and MinGW runtime DLLs it and its Qt plugins load, the
# plugins, Sarvelo's own licence (LICENSE.txt), the licence texts of what it ships and README.txt,
# in one folder named like the zip; the installer installs the same files (scripts/package-msi.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=$(realpath "${1:-${BUILD_DIR:-build-windows}}")
out_dir=$(realpath "${2:-$build_dir}")
cache=$build_dir/CMakeCache.txt
[ -f "$build_dir/sarvelo.exe" ] && [ -f "$cache" ] ||
    { echo "No Windows build in $build_dir: run scripts/build-windows.sh first" >&2; exit 1; }
scripts/deps.sh windows

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
kit=$(realpath "$(cache_value Qt6_DIR)/../../..")
cxx=$(cache_value CMAKE_CXX_COMPILER)
objdump=$(cache_value CMAKE_OBJDUMP)
strip=$(cache_value CMAKE_STRIP)
name=sarvelo-$version-windows-x86_64

# Where the DLLs come from: the kit's Qt, and the compiler's own runtime. A DLL found in
# none of these is the system's (KERNEL32.dll, ODBC32.dll, ...) and stays out.
search_dirs=("$kit/bin")
for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    found=$("$cxx" -print-file-name="$runtime")
    [ -f "$found" ] || { echo "The compiler has no $runtime" >&2; exit 1; }
    search_dirs+=("$(dirname "$(realpath "$found")")")
done
locate_dll() {
    local dir
    for dir in "${search_dirs[@]}"; do
        [ -f "$dir/$1" ] && { echo "$dir/$1"; return 0; }
    done
    return 0
}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root"

# The program's pictures are PNG, which Qt Gui reads itself: no image format plugin.
plugins=(platforms/qwindows.dll styles/qwindowsvistastyle.dll)
cp "$build_dir/sarvelo.exe" "$root/"
for plugin in "${plugins[@]}"; do
    mkdir -p "$root/$(dirname "$plugin")"
    cp "$kit/plugins/$plugin" "$root/$plugin"
done
# The plugins are looked for beside the program only, whatever Qt lies elsewhere on the disk.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\n' >"$root/qt.conf"

# Every DLL the program and its plugins import, and theirs in turn.
pending=("$root/sarvelo.exe")
for plugin in "${plugins[@]}"; do pending+=("$root/$plugin"); done
while [ ${#pending[@]} -gt 0 ]; do
    binary=${pending[0]}
    pending=("${pending[@]:1}")
    while read -r dll; do
        [ -e "$root/$dll" ] && continue
        source=$(locate_dll "$dll")
        [ -n "$source" ] || continue
        cp "$source" "$root/$dll"
        # The compiler's runtime DLLs carry debugging symbols, twenty megabytes of them.
        "$strip" --strip-debug "$root/$dll"
        pending+=("$root/$dll")
    done < <("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

licences=$root/LICENSES
mkdir -p "$licences/Qt" "$licences/MinGW-w64"
cp -r "$kit/LICENSES/." "$licences/Qt/"
# Qt's public-domain parts have an empty folder each, no text (its 3rdparty README names them);
# the installer, which holds files only, would leave them out.
find "$licences/Qt" -type d -empty -delete
# libstdc++ and libgcc: GPL 3 with the GCC Runtime Library Exception; libwinpthread: MIT-style.
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
    "$licences/MinGW-w64/gcc-runtime-copyright.txt"
cp /usr/share/common-licenses/GPL-3 "$licences/MinGW-w64/GPL-3.0.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$licences/MinGW-w64/mingw-w64-copyright.txt"
sed 's/$/\r/' app/resources/windows-readme.txt | sed "s/@VERSION@/$version/" >"$root/README.txt"
sed 's/$/\r/' LICENSE >"$root/LICENSE.txt"

mkdir -p "$out_dir"
zip_file=$out_dir/$name.zip
rm -f "$zip_file"
# Sorted names and one time stamp, so the same build gives the same zip.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)
find "$root" -exec touch -h -t "$stamp" {} +
(cd "$stage" && find "$name" | LC_ALL=C sort | zip -q -X -9 -@ "$zip_file")
echo "$zip_file"
scripts/package-msi.sh "$root" "$version" "$out_dir"
