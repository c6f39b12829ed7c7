#!/bin/bash
# cmake --install into a staging root: the four programs stripped, their
# manual pages (quiet under man --warnings), the demo database with its index
# files, the example settings, the README, the licence, the copyright file
# and the changelog; the installed program run read-only on the installed
# demo by a user who may not write it.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-install.XXXXXX")
trap 'chmod -R u+w "$DIR" 2>/dev/null; rm -rf "$DIR"' EXIT
chmod 755 "$DIR"
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }

ROOT="$DIR/root"
DESTDIR="$ROOT" cmake --install "$VORELIS_BIN" --strip --prefix /usr/local >"$DIR/install.log"
P="$ROOT/usr/local"
for program in vorelis vorelis-import vorelis-export vorelis-check; do
  [ -x "$P/bin/$program" ] || { fail "$program not installed"; continue; }
  if readelf -S "$P/bin/$program" | grep -qE '\.symtab|\.debug_info'; then
    fail "$program is not stripped"
  fi
  page="$P/share/man/man1/$program.1"
  [ -f "$page" ] || { fail "$program(1) not installed"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$program(1): $warnings"
done
DEMO="$P/share/vorelis/demo"
for f in CHST.DBF CHTR.DBF CHST.IND CHTR.IND; do
  [ -f "$DEMO/$f" ] || fail "demo database: $f not installed"
done
[ "$(ls "$DEMO" | wc -l)" = 4 ] || fail "demo database: more than its four files: $(ls "$DEMO")"
EXAMPLE="$P/share/doc/vorelis/vorelis.conf.example"
[ -f "$EXAMPLE" ] || fail "example settings not installed"
for doc in README.md LICENSE copyright changelog; do
  [ -f "$P/share/doc/vorelis/$doc" ] || fail "share/doc/vorelis/$doc not installed"
done

# An installation nobody but root may write; the user runs the installed
# program with the example settings.
chmod -R a-w "$P/share/vorelis"
chmod -R a+rX "$DIR"
if [ "$(id -u)" = 0 ]; then
  AS="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --inh-caps=-all"
  $AS test -x "$(dirname "$DIR")" ||
    { echo "nobody cannot reach $(dirname "$DIR"): set TMPDIR to a directory every user may enter" >&2; exit 1; }
else
  AS=""
fi
status=0
$AS env -u TERM VORELIS_CONFIG="$EXAMPLE" HOME=/nonexistent "$P/bin/vorelis" -d "$DEMO" --format=csv \
  name alkohol </dev/null >"$DIR/out.csv" 2>"$DIR/out.err" || status=$?
[ "$status" = 0 ] || fail "installed program on the installed demo: status $status: $(cat "$DIR/out.err")"
grep -q '^alkohol,64-17-5,C2 H6 O,' "$DIR/out.csv" || fail "installed demo: ethanol not found: $(cat "$DIR/out.csv")"
status=0
$AS env -u TERM "$P/bin/vorelis" --version </dev/null >"$DIR/version" || status=$?
[ "$status" = 0 ] && grep -q '^vorelis (VORELIS) ' "$DIR/version" || fail "installed --version"
[ "$(ls "$DEMO" | wc -l)" = 4 ] || fail "demo database written by the query: $(ls "$DEMO")"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
