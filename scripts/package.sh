#!/usr/bin/env bash
# Builds the Debian package (CPack) from a Release build in build-package/ and
# prints the .deb's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# dpkg-shlibdeps (dpkg-dev) and file compute the dependencies; the rest checks
# the package, its desktop files and its man page.
scripts/setup.sh dpkg-dev file lintian desktop-file-utils appstream groff-base man-db

dir=build-package
flags=(-DCMAKE_BUILD_TYPE=Release -DARVALE_BUILD_TESTS=OFF)
[ "${CI:-}" = true ] && flags+=(-DARVALE_WERROR=ON)
# Debian's own hardening flags, all of them, as its packaging tools can give.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags+=("-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
nice cmake --build "$dir" -j 2 >&2
rm -f "$dir"/arvale_*.deb
(cd "$dir" && cpack -G DEB) >&2
deb=$(ls "$dir"/arvale_*.deb)
echo "$PWD/$deb"
