#!/bin/bash
# The inputs of the queries: many in one call, as arguments and as lines of
# standard input, each answered as it would be alone and under its input;
# the CAS numbers and formulas typed in the forms people use; --fold; the
# columns chosen with --fields and --no-header; arguments and input lines in
# a real Latin-1 locale (generated with localedef) and in a UTF-8 one.
. "$(dirname "$0")/lib/query.sh"
DB="$DIR/db"
e2e_import_demo "$DB"
q() { env -u TERM LC_ALL=C.UTF-8 "$VORELIS_BIN/vorelis" -d "$DB" "$@"; }
# The CAS numbers an answer lists (CSV, one a line), or "status N" when
# nothing was found or the query was refused.
found() {
  local out status=0
  out=$(q --format=csv --no-header --fields=cas "$@" </dev/null 2>"$DIR/err") || status=$?
  if [ "$status" = 0 ]; then printf '%s\n' "$out" | sed 's/.*,//'; else echo "status $status"; fi
}
expect() {  # description, expected, actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# --- CAS numbers and formulas in the forms people type them: each form
# finds the substance, or is refused with the reason.
while IFS='|' read -r typed want; do
  expect "cas '$typed'" "$want" "$(found cas "$typed")"
done <<'TABLE'
64-17-5|64-17-5
064-17-5|64-17-5
0064-17-5|64-17-5
64175|64-17-5
0064175|64-17-5
 64-17-5 |64-17-5
	64175	|64-17-5
7732185|7732-18-5
7732-18-5|7732-18-5
64-17-4|status 2
64174|status 2
6-4-17-5|status 2
64-1-75|status 2
175|status 2
64 17 5|status 2
TABLE
expect "cas 64174: the message" "vorelis: '64174': CAS - Nummer ist fehlerhaft" \
  "$(q cas 64174 2>&1 >/dev/null </dev/null)"
while IFS='|' read -r typed want; do
  expect "formula '$typed'" "$want" "$(found formula "$typed")"
done <<'TABLE'
C2H6O|64-17-5
HOCH2CH3|64-17-5
CuSO4·5H2O|7758-99-8
CuSO4.5H2O|7758-99-8
CuSO4*5H2O|7758-99-8
C2H6Q|status 2
NACL|status 2
Na+|status 2
TABLE
expect "formula C2H6Q: names the symbol" 1 "$(q formula C2H6Q 2>&1 >/dev/null </dev/null | grep -c "'Q'")"
expect "formula NACL: the hint" 1 "$(q formula NACL 2>&1 >/dev/null </dev/null | grep -c 'case-sensitive')"

# --- --fold: ae, oe, ue and ss for the umlauts and ß, both ways; without
# it the comparison is the screen's.
while IFS='|' read -r fold typed want; do
  if [ "$fold" = fold ]; then
    got=$(found name --fold $typed | tr '\n' ' ')
  else
    got=$(found name $typed | tr '\n' ' ')
  fi
  expect "name $fold $typed" "$want" "${got% }"
done <<'TABLE'
fold|aethanol|64-17-5
plain|aethanol|status 1
fold|ÄTHANOL|64-17-5
fold|AETHYLALKOHOL|64-17-5
fold|schwefelsaeure#|7664-93-9
plain|schwefelsaeure|status 1
fold|diaethylaether|60-29-7
fold|--reduced diaethylaether|60-29-7
TABLE
# Which names matched.
expect "fold: the names that matched" '["Äthanol"]' \
  "$(q --format=jsonl --fold --fields=matched_names name aethanol </dev/null | sed 's/.*"matched_names": //; s/}$//')"

# --- Many inputs at once, each answered as alone: arguments and standard
# input, mixed, against one query each.
python3 - "$VORELIS_SOURCE_DIR/demo/substances.csv" >"$DIR/cas.lines" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], encoding="utf-8")))
for r in rows[::3]:
    print(r["cas"])
print("7440-44-0")   # nothing found
print("")            # blank lines are passed over
print("  0050-00-0 ")
PY
printf '%s\n' C2H6O H2O "Ca(OH)2" C9999 "C H Cl3" >"$DIR/formula.lines"
printf '%s\n' "ethan" "säure chlor" "ol# methyl" "zzzzqq" "a e i" >"$DIR/name.lines"
check_many() {  # command, lines file, extra arguments...
  local command=$1 lines=$2
  shift 2
  local f
  for f in jsonl text; do
    local status=0
    q --format=$f "$@" $command - <"$lines" >"$DIR/many.$f" 2>"$DIR/many.err" || status=$?
    [ -s "$DIR/many.err" ] && fail "$command $*: $(cat "$DIR/many.err")"
    [ "$status" = 0 ] || fail "$command $* with many inputs: status $status"
    : >"$DIR/one.$f"
    local line
    while IFS= read -r line; do
      [ -n "${line// /}" ] || continue
      if [ "$command" = name ]; then
        # shellcheck disable=SC2086
        q --format=$f "$@" name $line </dev/null >>"$DIR/one.$f" || true
      else
        q --format=$f "$@" $command "$line" </dev/null >>"$DIR/one.$f" || true
      fi
      [ "$f" = text ] && printf '\n' >>"$DIR/one.$f"
    done <"$lines"
    [ "$f" = text ] && sed -i '$d' "$DIR/one.$f"
    cmp -s "$DIR/many.$f" "$DIR/one.$f" || fail "$command $*: many inputs ($f) differ from one query each"
  done
}
check_many cas "$DIR/cas.lines"
check_many formula "$DIR/formula.lines"
check_many name "$DIR/name.lines"
check_many name "$DIR/name.lines" --limit=2 --reduced
# Arguments and standard input together, in their order.
expect "cas arguments around '-'" "64-17-5 7732-18-5 50-00-0" \
  "$(printf '7732-18-5\n' | q --format=csv --no-header --fields=cas cas 64175 - 50-00-0 | sed 's/.*,//' | tr '\n' ' ' | sed 's/ $//')"
# A refused input among others: the rest is answered, the status is 2.
status=0
printf '64-17-5\n64-17-4\n50-00-0\n' | q --format=csv --no-header --fields=cas cas - >"$DIR/out" 2>"$DIR/err" || status=$?
expect "a refused line: status" 2 "$status"
expect "a refused line: the others" "64-17-5,64-17-5 50-00-0,50-00-0" "$(tr '\n' ' ' <"$DIR/out" | sed 's/ $//')"
expect "a refused line: the message" "vorelis: '64-17-4': CAS - Nummer ist fehlerhaft" "$(cat "$DIR/err")"

# --- Standard input is read line by line, each line answered before the
# next is read: a coprocess writes a line and reads its answer, then the
# next (the read waits for the answer; its timeout only ends a hang).
coproc CO { q --format=csv --no-header --fields=formula cas - 2>"$DIR/co.err"; }
# bash forgets CO_PID once it has reaped the coprocess, which may be before
# the wait below; it still knows the status of the pid kept here.
co_pid=$CO_PID
for line in 64-17-5 "  7732185 " 50-00-0; do
  printf '%s\n' "$line" >&"${CO[1]}"
  IFS= read -r -t 60 answer <&"${CO[0]}" || answer="no answer"
  expect "coprocess: the answer to '$line'" \
    "$(q --format=csv --no-header --fields=formula cas "$line" </dev/null)" "$answer"
done
exec {CO[1]}>&-
status=0
wait "$co_pid" || status=$?
expect "coprocess: status" 0 "$status"
expect "coprocess: no message" "" "$(cat "$DIR/co.err")"
# A line longer than 4096 bytes is refused with its number, and reading
# stops there, also on input that has no line ends at all; one of 4096
# bytes (leading zeros of a CAS number) is a query.
status=0
timeout 60 env -u TERM LC_ALL=C.UTF-8 "$VORELIS_BIN/vorelis" -d "$DB" cas - </dev/zero \
  >"$DIR/out" 2>"$DIR/err" || status=$?
expect "/dev/zero: status" 2 "$status"
expect "/dev/zero: the message" \
  "vorelis: standard input, line 1: longer than 4096 bytes; the rest is not read" "$(cat "$DIR/err")"
long=$(printf '%04096d' 64175)
for ending in '\n' '\r\n'; do
  status=0
  printf "64-17-5\n$long$ending%s7732-18-5\n" "$long" |
    q --format=csv --no-header --fields=cas cas - >"$DIR/out" 2>"$DIR/err" || status=$?
  expect "a line of 4096 bytes ($ending): status" 2 "$status"
  expect "a line of 4096 bytes ($ending): taken, the next refused" \
    "vorelis: standard input, line 3: longer than 4096 bytes; the rest is not read" \
    "$(cat "$DIR/err")"
  expect "a line of 4096 bytes ($ending): the lines before answered" \
    "64-17-5,64-17-5 $long,64-17-5" "$(tr '\n' ' ' <"$DIR/out" | sed 's/ $//')"
done

# --- The columns.
expect "--fields orders the columns" "input,formula,cas" \
  "$(q --format=csv --fields=formula,cas cas 64-17-5 </dev/null | head -1)"
expect "--fields in JSON" '{"input": "64175", "molar_mass": 46.07, "cas": "64-17-5"}' \
  "$(q --format=jsonl --fields=molar_mass,cas cas 64175 </dev/null)"
expect "--no-header" "64-17-5,C2 H6 O" "$(q --format=csv --no-header --fields=formula cas 64-17-5 </dev/null)"
expect "--fields in text" "Eingabe:               64-17-5||Summenformel:          C2 H6 O" \
  "$(q --fields=formula cas 64-17-5 </dev/null | tr '\n' '|' | sed 's/|$//')"

# --- The locale's encoding: a real Latin-1 locale, generated for the test.
mkdir "$DIR/locale"
localedef -i de_DE -f ISO-8859-1 "$DIR/locale/de_DE.ISO-8859-1" 2>"$DIR/localedef.err" ||
  { fail "localedef de_DE.ISO-8859-1: $(cat "$DIR/localedef.err")"; }
latin1() { env -u TERM LOCPATH="$DIR/locale" LC_ALL=de_DE.ISO-8859-1 "$VORELIS_BIN/vorelis" -d "$DB" "$@"; }
expect "the Latin-1 locale is real" "ISO-8859-1" "$(LOCPATH="$DIR/locale" LC_ALL=de_DE.ISO-8859-1 locale charmap)"
expect "Latin-1 argument" "$(printf '\xe4thanol'),64-17-5" \
  "$(latin1 --format=csv --no-header --fields=cas name "$(printf '\xe4thanol')" </dev/null | iconv -f UTF-8 -t ISO-8859-1)"
expect "Latin-1 line of standard input" "säure chlor" \
  "$(printf 's\xe4ure chlor\n' | latin1 --format=jsonl --fields=cas name - | head -1 | sed 's/^{"input": "//; s/".*//')"
expect "Latin-1 hydrate dot" "7758-99-8" \
  "$(latin1 --format=csv --no-header --fields=cas formula "$(printf 'CuSO4\xb75H2O')" </dev/null | sed 's/.*,//')"
expect "Latin-1 --fold" "64-17-5" \
  "$(latin1 --format=csv --no-header --fields=cas --fold name "$(printf '\xc4THANOL')" </dev/null | sed 's/.*,//')"
expect "UTF-8 argument" "64-17-5" \
  "$(q --format=csv --no-header --fields=cas name äthanol </dev/null | sed 's/.*,//')"
# The same bytes in a UTF-8 locale are no UTF-8: refused with status 2.
status=0
q name "$(printf '\xe4thanol')" </dev/null >/dev/null 2>&1 || status=$?
expect "Latin-1 bytes in a UTF-8 locale" 2 "$status"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "all checks passed"
