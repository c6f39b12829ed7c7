#!/bin/bash
# The systemd unit of the service, as cmake --install puts it into
# lib/systemd/system: it names the installed program, passes
# systemd-analyze verify without a word, runs under a dynamic user with the
# system, the home directories and the database directory read-only, no new
# privileges and no capabilities, and rates as well sandboxed in
# systemd-analyze security.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-serve_unit.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is not installed" >&2; exit 1; }

DESTDIR="$DIR/root" cmake --install "$VORELIS_BIN" --prefix /usr >/dev/null
unit="$DIR/root/usr/lib/systemd/system/vorelis-serve.service"
[ -f "$unit" ] || { echo "FAIL: the unit is not installed in lib/systemd/system" >&2; exit 1; }
grep -qx 'ExecStart=/usr/bin/vorelis serve $VORELIS_SERVE_OPTIONS' "$unit" ||
  fail "ExecStart does not name the installed program: $(grep ExecStart= "$unit")"

# Verified with the program where the unit expects it: the built one.
mkdir "$DIR/check"
sed "s|^ExecStart=/usr/bin/vorelis |ExecStart=$VORELIS_BIN/vorelis |" "$unit" \
  >"$DIR/check/vorelis-serve.service"
if ! out=$(systemd-analyze verify --man=no "$DIR/check/vorelis-serve.service" 2>&1); then
  fail "systemd-analyze verify failed: $out"
elif [ -n "$out" ]; then
  fail "systemd-analyze verify: $out"
fi

# The settings the sandbox rests on, each as it must be.
python3 - "$unit" <<'PY' || FAILURES=$((FAILURES + 1))
import sys
settings = {}
for line in open(sys.argv[1]):
    line = line.strip()
    if line and not line.startswith(("#", "[")):
        key, _, value = line.partition("=")
        settings.setdefault(key, []).append(value)
want = {"DynamicUser": ["yes"], "ProtectSystem": ["strict"], "ProtectHome": ["yes"],
        "NoNewPrivileges": ["yes"], "CapabilityBoundingSet": [""], "PrivateTmp": ["yes"],
        "ReadOnlyPaths": ["-/var/lib/vorelis"], "WorkingDirectory": ["-/var/lib/vorelis"],
        "KillSignal": ["SIGTERM"]}
bad = {k: (v, settings.get(k)) for k, v in want.items() if settings.get(k) != v}
if bad:
    sys.exit(f"FAIL: unit settings (wanted, found): {bad}")
PY

exposure=$(systemd-analyze security --offline=yes "$DIR/check/vorelis-serve.service" 2>/dev/null |
  sed -n 's/.*Overall exposure level for vorelis-serve.service: \([0-9.]*\).*/\1/p')
[ -n "$exposure" ] || fail "systemd-analyze security gave no exposure level"
if [ -n "$exposure" ] && ! awk -v e="$exposure" 'BEGIN { exit !(e <= 2.0) }'; then
  fail "exposure level $exposure above 2.0"
fi

[ "$FAILURES" -eq 0 ] || { echo "$FAILURES check(s) failed" >&2; exit 1; }
