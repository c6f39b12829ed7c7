#!/bin/bash
# Started without a database named (no -d, no VORELIS_DATABASE, no settings
# key "database") in a directory that holds none, the program says where it
# looked, how to name a database and where the installed demo is, on
# standard error before any screen, and ends with status 2. A database that
# is named, or one in the current directory, is opened as before: a named
# directory without the files halts with the file it could not open.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/substances.sh"

# The demo's place in an installation of this build, from its configuration.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$VORELIS_BIN/CMakeCache.txt"; }
PREFIX=$(cache_value CMAKE_INSTALL_PREFIX)
DATADIR=$(cache_value CMAKE_INSTALL_DATADIR)
[ -n "$DATADIR" ] || DATADIR=$(cache_value CMAKE_INSTALL_DATAROOTDIR)
case $DATADIR in /*) ;; *) DATADIR="$PREFIX/$DATADIR" ;; esac
DEMO="$DATADIR/vorelis/demo"
if [ -f "$DEMO/CHST.DBF" ]; then
  DEMO_LINE="The installed demo database: vorelis -d $DEMO"
else
  DEMO_LINE="The demo database belongs in $DEMO, where the installation puts it, but it is not there."
fi

# The message for a start in directory $1 with the settings file(s) $2.
message() {
  cat <<TEXT
vorelis: no database named, and none in the current directory $1 (no CHST.DBF there)
Name the database directory in one of three ways:
  vorelis -d DIR (or --database=DIR)
  the environment variable VORELIS_DATABASE=DIR
  the line "database = DIR" in the settings file $2
$DEMO_LINE
TEXT
}

EMPTY="$E2E_DIR/empty"
CONF="$E2E_DIR/vorelis.conf"
mkdir "$EMPTY" "$E2E_DIR/db" "$E2E_DIR/small" "$E2E_DIR/names-only" "$E2E_DIR/dangling" \
  "$E2E_DIR/xdg" "$E2E_DIR/xdg/vorelis"
e2e_import_demo "$E2E_DIR/db"
for f in CHST.DBF CHTR.DBF; do
  cp "$E2E_DIR/db/$f" "$E2E_DIR/small/$(tr A-Z a-z <<<"$f")"
done
cp "$E2E_DIR/db/CHTR.DBF" "$E2E_DIR/names-only/"
cp "$E2E_DIR/db/CHTR.DBF" "$E2E_DIR/dangling/"
ln -s "$E2E_DIR/nowhere/CHST.DBF" "$E2E_DIR/dangling/CHST.DBF"
: >"$CONF"
printf 'database = %s\n' "$EMPTY" >"$E2E_DIR/database.conf"
printf 'user = Prüfung\n' >"$E2E_DIR/xdg/vorelis/vorelis.conf"
HALT="vorelis: Fehler Nr. 2 (Datei nicht gefunden)|  Fehler beim Öffnen von"

# Each case: a query run in a directory under an environment (VAR=value ...),
# with options before the command; its exit status, and its standard error
# with the lines joined by "|" (MESSAGE DIR SETTINGS: the message above).
# Nothing is written on standard output by any of them but the found ones.
while IFS='|' read -r name environment directory options status expected; do
  [ -n "$name" ] || continue
  eval "environment=\"$environment\" directory=\"$directory\" options=\"$options\""
  eval "expected=\"$expected\""
  actual=0
  # shellcheck disable=SC2086 # the environment and options are words
  (cd "$directory" && env -u VORELIS_DATABASE -u VORELIS_CONFIG -u XDG_CONFIG_HOME $environment \
    "$VORELIS_BIN/vorelis" $options cas 64-17-5) </dev/null >"$E2E_DIR/out" 2>"$E2E_DIR/err" ||
    actual=$?
  e2e_expect "$name: exit status" "$status" "$actual"
  if [ "${expected%% *}" = MESSAGE ]; then
    read -r _ dir settings <<<"$expected"
    expected=$(message "$dir" "$settings" | paste -sd '|')
  fi
  e2e_expect "$name: standard error" "$expected" "$(paste -sd '|' "$E2E_DIR/err")"
  if [ "$status" = 0 ]; then
    e2e_expect "$name: ethanol found" "CAS-Nr:                64-17-5" "$(grep '^CAS-Nr:' "$E2E_DIR/out")"
  else
    e2e_expect "$name: nothing on standard output" "" "$(cat "$E2E_DIR/out")"
  fi
done <<'CASES'
nothing named, an empty directory|VORELIS_CONFIG=$CONF|$EMPTY||2|MESSAGE $EMPTY $CONF
nothing named, the user's own settings|XDG_CONFIG_HOME=$E2E_DIR/xdg|$EMPTY||2|MESSAGE $EMPTY $E2E_DIR/xdg/vorelis/vorelis.conf
nothing named, only the trivial names here|VORELIS_CONFIG=$CONF|$E2E_DIR/names-only||2|MESSAGE $E2E_DIR/names-only $CONF
the database in the current directory|VORELIS_CONFIG=$CONF|$E2E_DIR/db||0|
its data files in small letters|VORELIS_CONFIG=$CONF|$E2E_DIR/small||0|
a dangling link as the master data file|VORELIS_CONFIG=$CONF|$E2E_DIR/dangling||2|$HALT $E2E_DIR/dangling/CHST.DBF [OpenDbf]
-d names an empty directory|VORELIS_CONFIG=$CONF|$E2E_DIR|-d $EMPTY|2|$HALT $EMPTY/CHST.DBF [OpenDbf]
VORELIS_DATABASE names an empty directory|VORELIS_CONFIG=$CONF VORELIS_DATABASE=$EMPTY|$E2E_DIR||2|$HALT $EMPTY/CHST.DBF [OpenDbf]
the settings name an empty directory|VORELIS_CONFIG=$E2E_DIR/database.conf|$E2E_DIR||2|$HALT $EMPTY/CHST.DBF [OpenDbf]
CASES

# The screen program: the message stays on the terminal, no screen was
# drawn before it, and the terminal is as it was (wide enough for the
# message's lines).
e2e_start tmux-256color "cd '$EMPTY' && VORELIS_CONFIG='$CONF' '$VORELIS_BIN/vorelis'" 240x25
e2e_ended "screen program, nothing named" 2
e2e_check "screen program: the message" "$(message "$EMPTY" "$CONF" | paste -sd '|')|exit status 2" \
  'e2e_screen | sed -n "1,7p" | paste -sd "|"'
e2e_finish
