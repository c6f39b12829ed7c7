#!/bin/bash
# The built programs hold no test machinery: the only environment variables
# of their own that they name are the ones the manual page documents for
# users, and none of the test backends, the test console's key script or
# the pause point of the tests is linked into them.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?VORELIS_SOURCE_DIR must name the source tree}"

documented=$(awk '/^\.SH ENVIRONMENT/ { on = 1; next } /^\.SH / { on = 0 } on' \
  "$VORELIS_SOURCE_DIR/docs/vorelis.1.in" | grep -oE 'VORELIS_[A-Z0-9_]+' | sort -u)
[ -n "$documented" ] || { echo "no VORELIS_ variable found in the manual page" >&2; exit 1; }

# Names of the tests' own machinery, as a program that holds it would show them.
machinery='VORELIS_TEST|PAUSE|kTest(Console|Files|System)|InjectWriteFault|SetTestDate|ProgramHalted|KeyScriptEmpty|SetKeyFeeder|AdvanceTestClock'
for program in "$VORELIS_BIN/vorelis" "$VORELIS_BIN"/tools/vorelis-*; do
  [ -x "$program" ] || continue
  name=${program##*/}
  named=$(strings -a "$program" | grep -oE 'VORELIS_[A-Z0-9_]+' | sort -u)
  e2e_expect "$name: its variables are documented" "" "$(comm -23 <(echo "$named") <(echo "$documented") | grep . || true)"
  e2e_expect "$name: no test machinery in its strings" "" \
    "$(strings -a "$program" | grep -E "$machinery" | sort -u || true)"
  e2e_expect "$name: no test machinery among its symbols" "" \
    "$(nm -C "$program" 2>/dev/null | grep -E "$machinery" || true)"
done
e2e_finish
