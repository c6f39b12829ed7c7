# Shared by the end-to-end scripts that run the program without a terminal:
# a temporary directory DIR (removed on exit), fail() counting the failed
# checks in FAILURES, settings that set nothing, and e2e_import_demo from
# lib/substances.sh. Source it.
set -eu
: "${VORELIS_BIN:?VORELIS_BIN must name the build directory}"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"
DIR=$(mktemp -d "${TMPDIR:-/tmp}/vorelis-$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$DIR"' EXIT
FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
export VORELIS_CONFIG="$DIR/vorelis.conf"
: >"$VORELIS_CONFIG"
. "$(dirname "${BASH_SOURCE[0]}")/substances.sh"

# Ends the script when shapelib's dbfcreate and dbfadd are not installed.
e2e_need_shapelib() {
  local tool
  for tool in dbfcreate dbfadd; do
    command -v $tool >/dev/null || { echo "shapelib's $tool is not installed" >&2; exit 1; }
  done
}
