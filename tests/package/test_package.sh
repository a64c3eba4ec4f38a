#!/usr/bin/env bash
# The Debian package as users get it: built and checked, installed with
# apt-get, run headless by root and by an unprivileged user, each with a fresh
# home folder and no settings file anywhere, then purged. Each keeps a file of
# their own in ~/.config, none reads the other's, and nothing is written
# under /usr, nor left there by the purge. Needs root; leaves the machine's
# packages and users as it found them.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
  echo "test_package: needs root (apt-get install, useradd)" >&2
  exit 1
fi
if dpkg-query -W -f='${Status}' arvale 2>/dev/null | grep -q "install ok installed"; then
  echo "test_package: arvale is installed already; remove it first" >&2
  exit 1
fi

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

# The package built here is installed and purged again on this machine; its
# maintainer is this test, at a domain reserved never to exist (RFC 2606),
# unless whoever runs it names theirs.
export DEBFULLNAME=${DEBFULLNAME:-Arvale package test}
export DEBEMAIL=${DEBEMAIL:-package-test@arvale.invalid}
deb=$(scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package built"

# The package and its metadata, as Debian and the desktops check them. Tags
# of lintian's "info" level are shown; any of a higher level fails.
lintian --pedantic --display-info --fail-on error,warning,pedantic "$deb" ||
  fail "lintian --pedantic reports a tag above info"
pass "lintian --pedantic: no error, warning or pedantic tag"
# desktop-file-validate: not even a hint.
desktop_valid() {
  local out
  out=$(desktop-file-validate "$1" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate $1: $out"
}
# The project has no homepage: AppStream 1.0 warns about one that is missing
# unless told that it is so, as its validator lets a caller say.
metainfo_valid() {
  local known=()
  dpkg --compare-versions "$(appstreamcli --version | awk '{print $NF}')" ge 1.0 &&
    known=(--override=url-homepage-missing=info)
  appstreamcli validate --pedantic "${known[@]}" "$1" || fail "appstreamcli validate --pedantic $1"
}
desktop_valid packaging/arvale.desktop
metainfo_valid packaging/com.lumeris.Arvale.metainfo.xml
warnings=$(groff -ww -man -z packaging/arvale.1 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
pass "desktop entry, metainfo and man page valid"

# What the package holds beside the program: the copyright file in Debian's
# machine-readable form, and the icon in each size drawn from its SVG.
contents=$(mktemp -d)
dpkg-deb -x "$deb" "$contents"
/usr/bin/python3 - "$contents/usr/share/doc/arvale/copyright" <<'PY' || fail "the copyright file"
import sys
from debian.copyright import Copyright
with open(sys.argv[1], encoding="utf-8") as f:
    c = Copyright(f, strict=True)
names = [p.license.synopsis for p in c.all_files_paragraphs()]
assert names == ["Expat", "CC0-1.0"], names
texts = [p.license for p in c.all_license_paragraphs()]
assert [t.synopsis for t in texts] == ["Expat"], texts
assert "Permission is hereby granted" in texts[0].text, texts
PY
for size in 16 22 24 32 48 64 128 256; do
  icon=$contents/usr/share/icons/hicolor/${size}x$size/apps/arvale.png
  file "$icon" | grep -q "PNG image data, $size x $size," || fail "icon $icon: $(file "$icon")"
done
[ -f "$contents/usr/share/icons/hicolor/scalable/apps/arvale.svg" ] || fail "no SVG icon"
completions=$contents/usr/share/bash-completion/completions
[ -f "$completions/arvale" ] && [ "$(readlink "$completions/Arvale")" = arvale ] ||
  fail "no bash completion for arvale and Arvale"
rm -rf "$contents"
pass "copyright file machine-readable; icon as SVG and PNG of 16 to 256 pixels; bash completion"

work=$(mktemp -d)
chmod 755 "$work"
user=arvale-test-$$
installed=0
added=()
cleanup() {
  set +e
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq arvale >/dev/null
  fi
  if ((${#added[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "${added[@]}" >/dev/null
  fi
  id "$user" >/dev/null 2>&1 && userdel "$user"
  rm -rf "$work"
}
trap cleanup EXIT

before=$(dpkg-query -W -f='${Package}\n' | sort)
cp "$deb" "$work/"
(cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./arvale_*.deb) ||
  fail "apt-get install"
installed=1
# Whatever the install pulled in goes again with it.
mapfile -t added < <(comm -13 <(echo "$before") <(dpkg-query -W -f='${Package}\n' | sort) |
  grep -vx arvale || true)
[ -x /usr/bin/Arvale ] && [ "$(readlink /usr/bin/arvale)" = Arvale ] ||
  fail "/usr/bin/Arvale and its link arvale"
desktop_valid /usr/share/applications/arvale.desktop
metainfo_valid /usr/share/metainfo/com.lumeris.Arvale.metainfo.xml
man -l /usr/share/man/man1/arvale.1.gz 2>&1 >/dev/null | grep . && fail "man -l warns"
pass "installed: /usr/bin/Arvale, /usr/bin/arvale, desktop entry, metainfo, man page"

home=$work/home
root_home=$work/root-home
mkdir "$home" "$root_home"
chmod 700 "$root_home"
useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
chown "$user:$user" "$home"
chmod 700 "$home"
settings=$home/.config/Arvale/Arvale.ini
root_settings=$root_home/.config/Arvale/Arvale.ini

# Runs the installed program as the user, or as root, with a clean
# environment, a home of its own and no display, inside a network namespace
# that has only loopback.
cat >"$work/run.py" <<'PY'
import os, socket, subprocess, sys
user, home, want = sys.argv[1], sys.argv[2], sys.argv[3]
receiver = None
if want:
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", 80))
    receiver.setblocking(False)
env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
as_user = [] if user == "root" else ["setpriv", "--reuid", user, "--regid", user,
                                     "--init-groups", "--"]
run = subprocess.run(as_user + ["arvale"] + sys.argv[4:], env=env, cwd=home,
                     capture_output=True, timeout=120)
sys.stderr.buffer.write(run.stderr)
sys.stdout.buffer.write(run.stdout)
got = []
while receiver:
    try:
        got.append(receiver.recv(4096))
    except BlockingIOError:
        break
# Nothing at all unless a packet is expected: never the default broadcast.
if got != ([bytes.fromhex(want)] if want else []):
    print("received: " + repr([g.hex() for g in got]), file=sys.stderr)
    sys.exit(100)
sys.exit(run.returncode)
PY
run_as() { # <user> <home> <expected packet in hex or ""> <arguments...>
  unshare -n sh -c 'ip link set lo up && exec python3 "$@"' sh "$work/run.py" "$@"
}
run_as_user() { run_as "$user" "$home" "$@"; }
run_as_root() { run_as root "$root_home" "$@"; }
packet_of() { # <MAC in hex>: its magic packet in hex
  printf 'ffffffffffff'
  for _ in {1..16}; do printf '%s' "$1"; done
}

# Files under /usr that name the program and that the package does not own:
# a settings file, its lock or a temporary file of a save.
strays() {
  comm -23 <(find /usr -xdev -iname '*arvale*' | sort) <(dpkg-query -L arvale 2>/dev/null | sort)
}

out=$(run_as_user "" --version) || fail "arvale --version"
[ "$out" = "Arvale 1.0.0.1" ] || fail "arvale --version printed: $out"
[ ! -e "$home/.config" ] || fail "--version made $home/.config"
pass "--version: $out, no settings file"

# Root can write /usr/bin, and still keeps its own file in its home.
run_as_root "" || fail "root's first headless run: exit $?"
[ -f "$root_settings" ] || fail "no $root_settings"
grep -q $'^Host=192.168.1.255\r$' "$root_settings" ||
  fail "defaults not in $root_settings: $(cat "$root_settings")"
[ "$(stat -c '%a %U' "$root_home/.config/Arvale")" = "700 root" ] ||
  fail "$root_home/.config/Arvale: $(stat -c '%a %U' "$root_home/.config/Arvale")"
[ -z "$(strays)" ] || fail "written under /usr: $(strays)"
printf '%s\r\n' '[Last]' 'Host=127.0.0.1' '[MacList]' '001A2B3C4D5E=RootLab' \
  '[CheckList]' '001A2B3C4D5E=1' >"$root_settings"
run_as_root "$(packet_of 001a2b3c4d5e)" /WAKEUP /EXIT || fail "root's /WAKEUP run: exit $?"
grep -q $'^001A2B3C4D5E=RootLab\r$' "$root_settings" ||
  fail "$root_settings lost root's machine: $(cat "$root_settings")"
pass "root: its own ~/.config/Arvale/Arvale.ini, its ticked machine woken, nothing under /usr"

run_as_user "" || fail "user's first headless run: exit $?"
[ -f "$settings" ] || fail "no $settings"
grep -q $'^Host=192.168.1.255\r$' "$settings" || fail "defaults not in $settings: $(cat "$settings")"
grep -q RootLab "$settings" && fail "root's machine in $settings"
for folder in "$home/.config" "$home/.config/Arvale"; do
  [ "$(stat -c '%a %U' "$folder")" = "700 $user" ] || fail "$folder: $(stat -c '%a %U' "$folder")"
done
[ -z "$(strays)" ] || fail "written under /usr: $(strays)"
pass "user's first run: exit 0, defaults in ~/.config/Arvale/Arvale.ini, not root's"

# Root's ticked machine is not the user's: only the MAC given is woken.
sed -i 's/^Host=.*\r$/Host=127.0.0.1\r/' "$settings"
run_as_user "$(packet_of 0123456789aa)" /WAKEUP 0123456789AA /EXIT || fail "second run: exit $?"
grep -q $'^Host=127.0.0.1\r$' "$settings" || fail "$settings lost its host: $(cat "$settings")"
grep -q $'^001A2B3C4D5E=RootLab\r$' "$root_settings" || fail "the user's run changed root's file"
[ -z "$(strays)" ] || fail "written under /usr: $(strays)"
pass "user's second run: exit 0, the 102-byte packet on 127.0.0.1:80, the file kept"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq arvale >/dev/null || fail "apt-get purge"
installed=0
left=$(find /usr -xdev -iname '*arvale*')
[ -z "$left" ] || fail "left under /usr after the purge: $left"
pass "purged: nothing under /usr"

echo "package test passed"
