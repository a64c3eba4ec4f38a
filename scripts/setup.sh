#!/usr/bin/env bash
# shellcheck disable=SC2034 # each set is read by its name, below
# Installs the Debian packages that a command needs, for each set named:
#   scripts/setup.sh run|test|bench|fuzz|package|windows|debootstrap|check ...
# A set holds all its command needs, the build included.
set -euo pipefail

# lupdate and lrelease (qt6-tools-dev*, qt6-l10n-tools) make the translations;
# rsvg-convert (librsvg2-bin) draws the icon's sizes from its SVG.
build=(
  build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools librsvg2-bin
)
# The window's Ming-style CJK font; Qt's own texts in Chinese.
run=("${build[@]}" fonts-arphic-uming qt6-translations-l10n)
# An X server of the tests' own driven by xdotool, the fonts the window tests
# measure, network and mount namespaces (ip, unshare); the save's fault tests
# kill a run at a chosen call (strace), fill an ext2 image (e2fsprogs) and
# give a file an ACL (acl).
test=(
  "${build[@]}"
  xvfb xauth xdotool fonts-arphic-uming fonts-dejavu-core fonts-liberation qt6-translations-l10n
  iproute2 util-linux strace e2fsprogs acl
)
# hyperfine and GNU time measure; wakeonlan is the tool compared; the first
# paint is under Xvfb; python3 writes the results.
bench=(
  "${build[@]}"
  hyperfine time wakeonlan xvfb xauth fonts-arphic-uming fonts-dejavu-core
  iproute2 util-linux python3
)
# The layout and format checks: clang-format (git and coreutils' tsort are
# there already).
check=(clang-format git coreutils)
# clang and its fuzzer runtime.
fuzz=("${build[@]}" clang libclang-rt-14-dev)
# dpkg-shlibdeps (dpkg-dev) and file compute the dependencies; the rest checks
# the package, its desktop files, its copyright file (python3-debian) and its
# man page, and tests/package/ runs the installed program in a namespace of
# its own.
package=(
  "${build[@]}"
  dpkg-dev file lintian desktop-file-utils appstream groff-base man-db
  python3 python3-debian iproute2 util-linux
)
# The cross build (the static Qt itself is scripts/windows/qt.sh's) and Wine
# under Xvfb, with the locales that give its code pages and the CJK font.
windows=(
  mingw-w64 cmake ninja-build qt6-base-dev qt6-base-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  wine wine64 xvfb xauth locales iproute2 util-linux
  fonts-arphic-uming fonts-dejavu-core
)
# scripts/trixie.sh makes a Debian 13 root from Debian's archive, whose keys
# Debian 12's keyring holds.
debootstrap=(debootstrap debian-archive-keyring)

if (($# == 0)); then
  echo "usage: scripts/setup.sh run|test|bench|fuzz|package|windows|debootstrap|check ..." >&2
  exit 2
fi
packages=()
for set in "$@"; do
  case $set in
    run | test | bench | fuzz | package | windows | debootstrap | check) ;;
    *)
      echo "setup.sh: no set named $set" >&2
      exit 2
      ;;
  esac
  declare -n chosen=$set
  packages+=("${chosen[@]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  # Another install running (unattended upgrades, a second script) is waited for.
  apt=(apt-get -o DPkg::Lock::Timeout=600)
  "${sudo_cmd[@]}" "${apt[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
