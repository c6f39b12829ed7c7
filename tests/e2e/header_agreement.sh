#!/bin/bash
# The program's start and vorelis-check take and refuse the same data files:
# each case of the table is a database whose CHST.DBF or CHTR.DBF header
# differs from the one vorelis-import writes; the program's start (a CAS
# query) opens it where vorelis-check finds nothing wrong, and halts with
# status 2 where vorelis-check reports the file, both as the table says.
. "$(dirname "$0")/lib/query.sh"

# case name, file, what differs (an argument of make_db.py), open or refuse
CASES=(
  "as vorelis-import writes it|-|-|open"
  "molar mass F 19,11|CHST|mass=F,19,11|open"
  "molar mass N 8,3|CHST|mass=N,8,3|open"
  "molar mass N 20,6|CHST|mass=N,20,6|open"
  "memo version byte 83h|CHST|version=131|open"
  "dBASE II layout|CHST|dbase2|open"
  "dBASE II names|CHTR|dbase2|open"
  "two bytes after the last field of a record|CHST|record_extra=2|open"
  "a header with room after the end mark|CHTR|header_extra=200|open"
  "molar mass without decimals|CHST|mass=N,10,0|refuse"
  "molar mass as text|CHST|mass=C,10,0|refuse"
  "a name of 61 characters|CHTR|name=61|refuse"
  "version byte 04h|CHST|version=4|refuse"
  "version byte 30h|CHTR|version=48|refuse"
  "a field of type X|CHST|type3=X|refuse"
  "no end mark within the header|CHST|header_length=320|refuse"
  "a header longer than the file|CHTR|header_length=65535|refuse"
  "a header of more than 4130 bytes|CHST|header_extra=4000|refuse"
  "records shorter than their fields|CHST|record_length=268|refuse"
  "a record count above 2^31|CHTR|records=2147483648|refuse"
  "too short for a header|CHTR|truncate=20|refuse"
)

# open (status 0, and the text, if any, in its output) or refuse (the status of a
# refusal, and the data file named in its message), else what happened.
outcome() {  # status, status of a refusal, its message, the file named, output, text
  if [ "$1" = 0 ] && { [ -z "$6" ] || grep -q "$6" "$5"; }; then
    echo open
  elif [ "$1" = "$2" ] && grep -q "$4" "$3"; then
    echo refuse
  else
    echo "status $1: $(cat "$3" "$5")"
  fi
}

n=0
for c in "${CASES[@]}"; do
  IFS='|' read -r what file change expected <<<"$c"
  n=$((n + 1))
  db=$DIR/case$n
  mkdir "$db"
  chst=- chtr=-
  [ "$file" = CHST ] && chst=$change
  [ "$file" = CHTR ] && chtr=$change
  python3 "$(dirname "$0")/lib/make_db.py" "$db" "$chst" "$chtr"

  status=0
  "$VORELIS_BIN/tools/vorelis-check" -q "$db" >"$DIR/check.out" 2>&1 || status=$?
  check=$(outcome $status 1 "$DIR/check.out" "$file.DBF: " "$DIR/check.out" "")
  status=0
  env -u TERM "$VORELIS_BIN/vorelis" -d "$db" cas 64-17-5 </dev/null >"$DIR/query.out" \
    2>"$DIR/query.err" || status=$?
  start=$(outcome $status 2 "$DIR/query.err" "$file.DBF" "$DIR/query.out" "Ethanol")

  [ "$check" = "$expected" ] ||
    fail "$what: vorelis-check: expected $expected, got $check"
  [ "$start" = "$expected" ] ||
    fail "$what: the program's start: expected $expected, got $start"
done
[ "$n" -eq "${#CASES[@]}" ] || fail "ran $n of ${#CASES[@]} cases"
exit $((FAILURES > 0))
