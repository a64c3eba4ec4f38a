#!/usr/bin/env bash
# Builds the Debian package (CPack) from a Release build in build-package/ and
# prints the .deb's path as its last line. The package names its maintainer,
# the one who builds it, from DEBFULLNAME and DEBEMAIL as Debian's own tools
# take them (DEBFULLNAME="Your Name" DEBEMAIL=you@example.org scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DEBFULLNAME:-}" ] || [ -z "${DEBEMAIL:-}" ]; then
  echo "package.sh: set DEBFULLNAME and DEBEMAIL to the name and address of the package's maintainer: yours" >&2
  exit 1
fi
scripts/setup.sh package

dir=build-package # the package preset's: installed under /usr, the program
# keeps each user's settings in the user's configuration folder
flags=("-DARVALE_MAINTAINER=$DEBFULLNAME <$DEBEMAIL>")
# Debian's own hardening flags, all of them, as its packaging tools can give.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags+=("-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
        "-DCMAKE_EXE_LINKER_FLAGS=$(dpkg-buildflags --get LDFLAGS)")
cmake --preset package "${flags[@]}" >/dev/null
nice cmake --build --preset package -j 2 >&2
rm -f "$dir"/arvale_*.deb
(cd "$dir" && cpack -G DEB) >&2
deb=$(ls "$dir"/arvale_*.deb)
echo "$PWD/$deb"
