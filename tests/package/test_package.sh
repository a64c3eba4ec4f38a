#!/usr/bin/env bash
# The Debian package as a user gets it: built and checked, installed with
# apt-get, run headless by an unprivileged user with a fresh home folder and
# no settings file anywhere, then removed. Needs root; leaves the machine's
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

deb=$(scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package built"

# The package and its metadata, as Debian and the desktops check them.
lintian --fail-on error "$deb" || fail "lintian reports an error"
pass "lintian: no error"
desktop-file-validate packaging/arvale.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net packaging/com.lumeris.Arvale.metainfo.xml || fail "appstreamcli"
warnings=$(groff -ww -man -z packaging/arvale.1 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
pass "desktop entry, metainfo and man page valid"

work=$(mktemp -d)
chmod 755 "$work"
user=arvale-test-$$
installed=0
added=()
cleanup() {
  set +e
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq arvale "${added[@]}" >/dev/null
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
desktop-file-validate /usr/share/applications/arvale.desktop || fail "installed desktop entry"
appstreamcli validate --no-net /usr/share/metainfo/com.lumeris.Arvale.metainfo.xml ||
  fail "installed metainfo"
man -l /usr/share/man/man1/arvale.1.gz 2>&1 >/dev/null | grep . && fail "man -l warns"
pass "installed: /usr/bin/Arvale, /usr/bin/arvale, desktop entry, metainfo, man page"

home=$work/home
mkdir "$home"
useradd --no-create-home --home-dir "$home" --shell /bin/sh --user-group "$user"
chown "$user:$user" "$home"
chmod 700 "$home"
settings=$home/.config/Arvale/Arvale.ini

# Runs the installed program as the user, with a clean environment and no
# display, inside a network namespace that has only loopback.
cat >"$work/run.py" <<'PY'
import os, socket, subprocess, sys
user, home, want = sys.argv[1], sys.argv[2], sys.argv[3]
receiver = None
if want:
    receiver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    receiver.bind(("127.0.0.1", 80))
    receiver.setblocking(False)
env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"}
run = subprocess.run(["setpriv", "--reuid", user, "--regid", user, "--init-groups", "--",
                      "arvale"] + sys.argv[4:], env=env, cwd=home, capture_output=True,
                     timeout=120)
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
run_as_user() { # <expected packet in hex or ""> <arguments...>
  unshare -n sh -c 'ip link set lo up && exec python3 "$@"' sh "$work/run.py" "$user" "$home" "$@"
}

out=$(run_as_user "" --version) || fail "arvale --version"
[ "$out" = "Arvale 1.0.0.1" ] || fail "arvale --version printed: $out"
[ ! -e "$home/.config" ] || fail "--version made $home/.config"
pass "--version: $out, no settings file"

run_as_user "" || fail "first headless run: exit $?"
[ -f "$settings" ] || fail "no $settings"
grep -q $'^Host=192.168.1.255\r$' "$settings" || fail "defaults not in $settings: $(cat "$settings")"
for folder in "$home/.config" "$home/.config/Arvale"; do
  [ "$(stat -c '%a %U' "$folder")" = "700 $user" ] || fail "$folder: $(stat -c '%a %U' "$folder")"
done
[ ! -e /usr/bin/Arvale.ini ] || fail "a settings file beside /usr/bin/Arvale"
pass "first run: exit 0, defaults in ~/.config/Arvale/Arvale.ini"

sed -i 's/^Host=.*\r$/Host=127.0.0.1\r/' "$settings"
packet=ffffffffffff$(printf '0123456789aa%.0s' {1..16})
run_as_user "$packet" 0123456789AA /EXIT || fail "second run: exit $?"
grep -q $'^Host=127.0.0.1\r$' "$settings" || fail "$settings lost its host: $(cat "$settings")"
pass "second run: exit 0, the 102-byte packet on 127.0.0.1:80, the file kept"

echo "package test passed"
