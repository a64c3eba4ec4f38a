#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows from Debian's own qt6-base source with
# mingw-w64, once, into a cache folder outside the repository (about 50 minutes
# on two cores). A stamp records the source version, the options and the
# compiler; when the stamp in the cache matches, nothing is done.
#
#   ARVALE_WIN_QT   the cache folder (default ~/.cache/arvale/qt-6.4.2-mingw-static)
#   ARVALE_WIN_QT_JOBS  parallel build jobs (default: every core)
#
# Prints the cache folder as its last line. Progress goes to build.log in the
# work folder beside the cache, with one line a minute on the terminal.
# With --check it builds nothing: exit status 0 when the cache matches.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

qt_version=6.4.2
deb_version=6.4.2+dfsg-10 # the same as the host's qt6-base-dev: its tools build for the target
prefix=${ARVALE_WIN_QT:-$HOME/.cache/arvale/qt-$qt_version-mingw-static}
work=$prefix.work
jobs=${ARVALE_WIN_QT_JOBS:-$(nproc)}

# directwrite3 off: MinGW's headers lack it, and with Direct2D off Gui does not
# build the font database the Windows plugin would otherwise ask for.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DFEATURE_static_runtime=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_ssl=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_doubleconversion=OFF
)

# Two features stay on by default when what they build on is off: dynamicgl
# without OpenGL (the Windows plugin then asks for OpenGL classes that Gui
# does not build) and the Schannel TLS plugin without SSL (it includes the SSL
# classes). Each is guarded by what it needs; nothing else changes.
patch_source() {
  local window=$1/src/plugins/platforms/windows/qwindowswindow.cpp
  local tls=$1/src/plugins/tls/CMakeLists.txt
  sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' "$window" &&
    grep -q '^#if QT_CONFIG(dynamicgl) && QT_CONFIG(opengl)$' "$window" &&
    sed -i 's/^if (QT_FEATURE_schannel)$/if (QT_FEATURE_schannel AND QT_FEATURE_ssl)/' "$tls" &&
    grep -q '^if (QT_FEATURE_schannel AND QT_FEATURE_ssl)$' "$tls"
}

stamp_text() {
  echo "qt6-base $deb_version"
  declare -f patch_source
  printf '%s\n' "${options[@]}"
  x86_64-w64-mingw32-g++-posix --version | head -n 1
  sha256sum <"$here/mingw.cmake" | cut -d' ' -f1
}

if [ -f "$prefix/arvale-stamp" ] && [ "$(stamp_text 2>/dev/null)" = "$(cat "$prefix/arvale-stamp")" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" = --check ] && exit 1

# The cross compiler, the host's Qt tools and what unpacks a Debian source.
packages=(mingw-w64 qt6-base-dev qt6-base-dev-tools cmake ninja-build dpkg-dev xz-utils perl)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev)
if [ "$host_qt" != "$deb_version" ]; then
  echo "qt.sh: the host's Qt is $host_qt; this script builds $deb_version for Windows, and the two must match" >&2
  exit 1
fi

# Never remove a folder that is not an earlier Qt build's.
if [ -d "$prefix" ] && [ -n "$(ls -A "$prefix")" ] && [ ! -d "$prefix/lib/cmake/Qt6" ]; then
  echo "qt.sh: $prefix holds something else; set ARVALE_WIN_QT to an empty or new folder" >&2
  exit 1
fi
log=$work/build.log
# A build cut short (a failure, a stop) with the same stamp goes on where it
# stopped; anything else starts afresh.
resume=false
if [ -f "$work/stamp" ] && [ "$(stamp_text)" = "$(cat "$work/stamp")" ] &&
  [ -f "$work/build/CMakeCache.txt" ]; then
  resume=true
  rm -rf "$prefix"
  echo "qt.sh: resuming the build of Qt $qt_version in $work (log: $log)" >&2
else
  rm -rf "$work" "$prefix"
  mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial"
  : >"$log"
  echo "qt.sh: building Qt $qt_version for Windows into $prefix (log: $log)" >&2
fi

# The source comes through a private apt configuration: the system's lists and
# sources stay as they are.
cat >"$work/apt/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::Archives=$work/apt/archives"
  -o APT::Sandbox::User=root)
if ! $resume; then
  (
    cd "$work" &&
      apt-get "${apt_opts[@]}" update -qq &&
      apt-get "${apt_opts[@]}" source --download-only "qt6-base=$deb_version" &&
      dpkg-source --no-check -x "qt6-base_$deb_version.dsc" src &&
      patch_source src
  ) >>"$log" 2>&1
  stamp_text >"$work/stamp"
fi

# One line a minute while the build runs, from the last progress line of the log.
(
  start=$SECONDS
  while sleep 60; do
    line=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1 || true)
    echo "qt.sh: $(((SECONDS - start) / 60)) min ${line:-configuring}" >&2
  done
) &
ticker=$!
trap 'kill $ticker 2>/dev/null || true' EXIT

# Chained: set -e does not hold inside a list with ||, and a failed build
# must not be installed.
{
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw.cmake" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${options[@]}" &&
    cmake --build "$work/build" --parallel "$jobs" &&
    cmake --install "$work/build"
} >>"$log" 2>&1 || {
  echo "qt.sh: the build failed; the end of $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
}

stamp_text >"$prefix/arvale-stamp"
rm -rf "$work/build" "$work/src" "$work/apt"
echo "qt.sh: done in $((SECONDS / 60)) min, $(du -sh "$prefix" | cut -f1) installed" >&2
echo "$prefix"
