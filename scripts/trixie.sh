#!/usr/bin/env bash
# Builds and tests Arvale on Debian 13 (trixie, Qt 6.8) as well: a Debian 13
# root made once with debootstrap from Debian's own archive into a cache
# folder outside the repository, reused while it is there. Each run copies the
# working tree into it, runs the README's test command (scripts/test.sh) and
# the package test (tests/package/test_package.sh) there as CI builds them:
# warnings are errors.
#
#   ARVALE_TRIXIE_ROOT  the root's folder (default ~/.cache/arvale/debian-13-root)
#
# With --check it does nothing: exit status 0 when the root is there.
# Needs root (debootstrap, chroot, the mounts of the root's /proc, /dev, /sys).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

suite=trixie
mirror=http://deb.debian.org/debian
root=${ARVALE_TRIXIE_ROOT:-$HOME/.cache/arvale/debian-13-root}
# The stamp is written last: a root without it was cut short and is made again.
stamp=$root/arvale-stamp

if [ "${1:-}" = --check ]; then
  [ -f "$stamp" ]
  exit
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "trixie.sh: needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi
start=$SECONDS
# One run at a time in the root: the package test installs into its dpkg.
mkdir -p "$(dirname "$root")"
exec 9>"$root.lock"
if ! flock -n 9; then
  echo "trixie.sh: another run has $root; waiting for it" >&2
  flock 9
fi

# Runs a command inside the root, in a mount namespace of its own: /proc,
# /dev, /sys and a fresh /tmp are there for the command alone and go with it.
# The root is a mount of its own, so that the suite can make its mounts
# private and mount over them, as it makes network namespaces (unshare -n).
in_root() {
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  unshare --mount --propagation private -- sh -c '
    root=$1
    shift
    mount --bind "$root" "$root" &&
      mount -t proc proc "$root/proc" &&
      mount --rbind /dev "$root/dev" &&
      mount --rbind /sys "$root/sys" &&
      mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" &&
      exec chroot "$root" "$@"' sh "$root" \
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" CI=true DEBIAN_FRONTEND=noninteractive "$@"
}

if [ ! -f "$stamp" ]; then
  # Never remove a folder that is not an earlier root's.
  if [ -d "$root" ] && [ -n "$(ls -A "$root")" ] && [ ! -d "$root/debootstrap" ] &&
    [ ! -f "$root/etc/debian_version" ]; then
    echo "trixie.sh: $root holds something else; set ARVALE_TRIXIE_ROOT to an empty or new folder" >&2
    exit 1
  fi
  rm -rf "$root"
  mkdir -p "$root"
  "$repo/scripts/setup.sh" debootstrap >/dev/null
  echo "trixie.sh: making a Debian 13 root in $root" >&2
  debootstrap --variant=minbase --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
    "$suite" "$root" "$mirror" >"$root.log" 2>&1 || {
    echo "trixie.sh: debootstrap failed; the end of $root.log:" >&2
    tail -n 20 "$root.log" >&2
    exit 1
  }
  cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
  # Packages installed there start no service.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  mkdir -p "$root/root/setup"
  cp scripts/setup.sh "$root/root/setup/"
  in_root /root/setup/setup.sh test package >>"$root.log" 2>&1 || {
    echo "trixie.sh: installing the test and package sets failed; the end of $root.log:" >&2
    tail -n 20 "$root.log" >&2
    exit 1
  }
  rm -rf "$root/root/setup" "$root/var/cache/apt/archives/"*.deb
  echo "$suite $(date -u +%F)" >"$stamp"
  echo "trixie.sh: root made in $((SECONDS - start)) s, $(du -sh "$root" | cut -f1)" >&2
fi

# The working tree as it is, committed or not, in a fresh copy: nothing built
# for the host comes along.
copy=$root/root/arvale
rm -rf "$copy"
mkdir -p "$copy"
git ls-files -z --cached --others --exclude-standard |
  xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh |
  tar -c --null -T - | tar -x -C "$copy"

echo "trixie.sh: $(cat "$root/etc/debian_version"), Qt $(in_root dpkg-query -W -f='${Version}' qt6-base-dev)" >&2
in_root sh -c 'cd /root/arvale && scripts/test.sh && tests/package/test_package.sh' || {
  echo "trixie.sh: Debian 13 failed (the lines above say where)" >&2
  exit 1
}
# A failed run leaves its copy and builds for a look; a passed one, nothing
# but what the test command installed.
rm -rf "$copy"
in_root apt-get clean
echo "trixie.sh: Debian 13 passed in $((SECONDS - start)) s; the root takes $(du -sh "$root" | cut -f1)"
