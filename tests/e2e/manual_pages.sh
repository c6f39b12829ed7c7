#!/bin/bash
# The manual pages as configured for the build's installation prefix: every
# page of docs/ is there, mandoc finds nothing to warn of (its date included),
# no placeholder is left and the installed demo and example settings are
# named under the prefix.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
command -v mandoc >/dev/null || { echo "mandoc is not installed" >&2; exit 1; }

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$VORELIS_BIN/CMakeCache.txt")
[ -n "$prefix" ] || { echo "no CMAKE_INSTALL_PREFIX in $VORELIS_BIN/CMakeCache.txt" >&2; exit 1; }
for source in "$VORELIS_SOURCE_DIR"/docs/*.1.in; do
  name=$(basename "$source" .in)
  page="$VORELIS_BIN/man/$name"
  [ -f "$page" ] || { fail "$name not configured"; continue; }
  lint=$(mandoc -Tlint -W warning "$page" 2>&1) || fail "$name: mandoc -Tlint: ${lint:-status $?}"
  [ -z "$lint" ] || fail "$name: $lint"
  ! grep -n '@[A-Z_]*@' "$page" >&2 || fail "$name: placeholder left"
  grep -q '^\.TH [A-Z-]* 1 "[0-9]\{4\}-[0-9]\{2\}-[0-9]\{2\}" "VORELIS [0-9.]*"' "$page" ||
    fail "$name: title line without an ISO date and the version: $(head -1 "$page")"
  # Each mention of the demo in the source is the installed one.
  want=$(grep -c '@CMAKE_INSTALL_FULL_DATADIR@/vorelis/demo' "$source" || true)
  have=$(grep -cF "$prefix/share/vorelis/demo" "$page" || true)
  [ "$want" = "$have" ] || fail "$name: $have of $want mentions of the demo under $prefix"
done
grep -qF "$prefix/share/doc/vorelis/vorelis.conf.example" "$VORELIS_BIN/man/vorelis.1" ||
  fail "vorelis.1 does not name the example settings under $prefix"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
