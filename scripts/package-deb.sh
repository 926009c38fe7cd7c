#!/usr/bin/env bash
# Builds the Debian 12 package build-deb/sarvelo_<version>_amd64.deb from this tree, where its
# test (tests/package) finds it, and prints its path. It holds /usr/bin/sarvelo, its desktop
# entry and icons, the FreeTDS registration as /usr/bin/sarvelo-register-freetds, both commands'
# manual pages, and the README, licence and changelog under /usr/share/doc/sarvelo. Depends is
# what dpkg-shlibdeps finds the program loads, and the odbcinst command the registration runs.
set -euo pipefail
# The package's folders and files get their modes from the umask: a user's umask 077 would make
# folders dpkg-deb refuses and files nobody else may read.
umask 022
cd "$(dirname "$0")/.."
scripts/deps.sh package >&2

out_dir=$PWD/build-deb
version=$(sed -n 's/^project(Sarvelo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
architecture=$(dpkg --print-architecture)
maintainer="Sarvelo maintainers <maintainers@users.noreply.c-seed-a916ea56.example>"
package=$out_dir/sarvelo_${version}_${architecture}.deb
build=$out_dir/build
root=$out_dir/root
mkdir -p "$out_dir"

# Debian's hardening flags, all of them (bind-now too): CMake reads CXXFLAGS and LDFLAGS, not
# CPPFLAGS.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target sarvelo --parallel "$(nproc)" >&2
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --strip >/dev/null

install -D -m 755 scripts/register-freetds.sh "$root/usr/bin/sarvelo-register-freetds"
man=$root/usr/share/man/man1
mkdir -p "$man"
for page in sarvelo sarvelo-register-freetds; do
    gzip -9n <"app/resources/$page.1" >"$man/$page.1.gz"
    chmod 644 "$man/$page.1.gz"
done
doc=$root/usr/share/doc/sarvelo
install -D -m 644 app/resources/copyright "$doc/copyright"
gzip -9n <README.md >"$doc/README.md.gz"
# The date of the last commit, so that the same tree makes the same package.
date=$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")
printf 'sarvelo (%s) unstable; urgency=medium\n\n  * Built from the source tree.\n\n -- %s  %s\n' \
    "$version" "$maintainer" "$date" | gzip -9n >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz" "$doc/README.md.gz"

# What the program loads; sarvelo-register-freetds, a script, needs odbcinst besides.
# dpkg-shlibdeps reads the package's name from a debian/control of its own.
shlibs=$out_dir/shlibs
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: sarvelo\n\nPackage: sarvelo\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$root/usr/bin/sarvelo" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found nothing the program loads" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<CONTROL
Package: sarvelo
Version: $version
Architecture: $architecture
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends, odbcinst
Recommends: tdsodbc
Section: database
Priority: optional
Description: run ad-hoc SQL statements against Microsoft SQL Server
 Sarvelo is a small, fast desktop tool: sign in once in its "Server Login"
 dialog, type a statement, run it, and see the first result set in a list,
 one column per field and one line per row. Server, database and user name
 are remembered; the password never is.
 .
 It reaches the server through the ODBC driver named "SQL Server", which on
 Linux is FreeTDS (package tdsodbc); sarvelo-register-freetds registers it
 under that name once.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >&2
echo "$package"
