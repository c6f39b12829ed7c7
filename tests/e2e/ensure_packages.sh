#!/bin/bash
# tools/ensure-packages for a user who may not install: it names the missing
# Debian packages with the whole command that installs them on a fresh
# machine (apt-get update first, whose package lists a fresh machine lacks)
# and fails; with nothing missing it says nothing. `make run` installs
# man-db, so that the manual pages it builds can be read.
set -eu
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-ensure-packages.XXXXXX")
trap 'rm -rf "$DIR"' EXIT
chmod 755 "$DIR"
FAILURES=0
expect() {  # description, expected, actual
  [ "$2" = "$3" ] && return 0
  printf 'FAIL: %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3" >&2
  FAILURES=$((FAILURES + 1))
}

# Run as root the script would install: it runs as nobody then, from a copy
# in a directory that every user may enter.
cp "$VORELIS_SOURCE_DIR/tools/ensure-packages" "$DIR/"
chmod 755 "$DIR/ensure-packages"
if [ "$(id -u)" = 0 ]; then
  AS="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --inh-caps=-all"
else
  AS=""
fi
# A name no Debian package has is never installed; coreutils always is.
MISSING=vorelis-test-no-such-package
for args in "$MISSING|1" "coreutils $MISSING|1" "coreutils|0"; do
  packages=${args%|*} status=0
  # shellcheck disable=SC2086 # the packages are words
  $AS "$DIR/ensure-packages" $packages >"$DIR/out" 2>"$DIR/err" </dev/null || status=$?
  expect "$packages: exit status" "${args#*|}" "$status"
  expect "$packages: standard output" "" "$(cat "$DIR/out")"
  if [ "$status" = 0 ]; then
    expect "$packages: standard error" "" "$(cat "$DIR/err")"
  else
    expect "$packages: standard error" \
      "Please install these Debian packages first (as root):|  apt-get update && apt-get install -y $MISSING" \
      "$(paste -sd '|' "$DIR/err")"
  fi
done

run_packages=$(make --no-print-directory -s -n -C "$VORELIS_SOURCE_DIR" run-deps)
expect "make run installs man-db" "yes" \
  "$(grep -qw man-db <<<"$run_packages" && echo yes || echo "no: $run_packages")"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
