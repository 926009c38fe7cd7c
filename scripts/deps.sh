#!/usr/bin/env bash
# Installs the Debian packages Sarvelo needs; usage: deps.sh build|demo|package|test|windows|wine
set -euo pipefail

build_packages=(cmake g++ make pkgconf qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
                unixodbc unixodbc-dev fonts-dejavu-core)
demo_packages=(libsqliteodbc sqlite3 tdsodbc fonts-ipafont-gothic fonts-noto-color-emoji)
# dbus-daemon, at-spi2-core and pyatspi: the accessibility bus through which a test sends
# commands as a screen reader does.
test_packages=(postgresql odbc-postgresql tdsodbc binutils-mingw-w64-i686 imagemagick
               librsvg2-bin python3 xvfb xauth openbox clang-format
               clang-14 libclang-rt-14-dev libfuzzer-14-dev
               libicu72 libxml2 libssl3 libgssapi-krb5-2 libreadline8 libossp-uuid16 xz-utils
               freetds-bin locales openssl libnss-wrapper
               dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0)
# The Debian package (scripts/package-deb.sh), lintian's check of it, and its test, which
# installs it and signs in as a user of its own on an X server.
package_packages=(dpkg-dev lintian desktop-file-utils xvfb xauth openbox xdotool xclip imagemagick
                  passwd)
# Wine and its fonts for the Windows program (scripts/wine-fonts.sh rewrites Tahoma with fontTools).
wine_packages=(wine64 wine fonts-wine python3-fonttools)
# The Windows build (scripts/build-windows.sh) and its tests under Wine; Wine's odbc32 hands
# every call to the host's unixODBC (libodbc2) and its drivers. The zip is made with zip and the
# installer with wixl (msiinfo reads it back), and their tests type into the program on an X
# server of their own; python3 runs the tests' scripts on this machine for them.
windows_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
                  ninja-build libodbc2 unixodbc odbc-postgresql tdsodbc
                  zip unzip wixl msitools xvfb openbox xdotool imagemagick python3)

case "${1:-build}" in
build) wanted=("${build_packages[@]}") ;;
demo) wanted=("${build_packages[@]}" "${demo_packages[@]}") ;;
package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
test) wanted=("${build_packages[@]}" "${demo_packages[@]}" "${test_packages[@]}" "${package_packages[@]}"
              "${windows_packages[@]}" "${wine_packages[@]}") ;;
windows) wanted=("${build_packages[@]}" "${windows_packages[@]}" "${wine_packages[@]}") ;;
wine) wanted=("${wine_packages[@]}") ;;
*) echo "usage: $0 build|demo|package|test|windows|wine" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
