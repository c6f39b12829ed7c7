#!/bin/bash
# Two programs and the import on one database directory. A program that
# finds an index missing while another builds it waits, with the build
# announced on its screen, and then opens the index the other built; a signal
# ends that wait as any other. The import waits for a build that is running
# and then replaces the data files, and the next start builds their indexes
# without a halt. A data file replaced under a build (by hand, without the
# lock) makes the build start again from the new file; one replaced while a
# program waits for the lock is opened anew after the wait. The first program is
# held inside its build by the tests' pause point, so that the second
# always comes while the build runs, however fast the machine; started
# together without a pause, both reach the menu as well. Every index equals
# that of one undisturbed build.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"

first="$E2E_DIR/first"
second="$E2E_DIR/second"
generated_database "$first" 3000 4
generated_database "$second" 2000 3 5001
shell_start one
shell_start two
shell_start imp
all="CHST.DBF CHST.IND CHTR.DBF CHTR.IND VORELIS.LCK"
# The pause inside a build: once the build has made its partial index file.
during() { echo after-create "$1.\$\$\$" 1; }

# The indexes of one undisturbed start on each database.
for db in first second; do
  program_in one "$E2E_DIR/$db"
  end_in one
  e2e_expect "undisturbed build of $db: exit status" "status 0" "$(status_in one)"
  mkdir "$E2E_DIR/ref-$db"
  mv "$E2E_DIR/$db/CHST.IND" "$E2E_DIR/$db/CHTR.IND" "$E2E_DIR/ref-$db/"
done
# A directory with the data files of the first database and no index.
fresh() {
  mkdir "$1"
  cp "$first/CHST.DBF" "$first/CHTR.DBF" "$1/"
}
# Both indexes of DIR equal the undisturbed ones of database DB.
expect_indexes() {
  local what=$1 dir=$2 db=$3 index
  for index in CHST.IND CHTR.IND; do
    e2e_expect "$what: $index as from an undisturbed build" "yes" \
      "$(same "$dir/$index" "$E2E_DIR/ref-$db/$index")"
  done
}
expect_waiting() {
  local what=$1 pid=$2
  e2e_until waits_for_lock "$pid" || true
  e2e_expect "$what: waits for the lock" "yes" "$(waits_for_lock "$pid" && echo yes || echo no)"
}

# --- The second program comes while the first builds CHST.IND or CHTR.IND
# (CHST.IND built before).
for entry in "CHST.IND Stammdaten" "CHTR.IND Trivialnamen"; do
  read -r index announced <<<"$entry"
  name="second start during the build of $index"
  dir="$E2E_DIR/during-$index"
  fresh "$dir"
  program_in one "$dir" $(during "$index")
  wait_for_file "$PAUSE"
  program_in two "$dir"
  expect_waiting "$name" "$(pid_of two)"
  e2e_check "$name: the announcement on its screen" "yes" \
    "shows_in two 'Schlüsselerstellung     $announced ...' && echo yes || echo no"
  e2e_expect "$name: nothing of a build of its own" "no" \
    "$(shows_in two 'Erstelle Indexdatei' && echo yes || echo no)"
  rm "$PAUSE"
  end_in one
  end_in two
  e2e_expect "$name: first exit status" "status 0" "$(status_in one)"
  e2e_expect "$name: second exit status" "status 0" "$(status_in two)"
  e2e_expect "$name: files" "$all" "$(files "$dir")"
  expect_indexes "$name" "$dir" first
done

# --- A signal ends the wait for another's build; the build goes on.
dir="$E2E_DIR/signal"
fresh "$dir"
program_in one "$dir" $(during CHST.IND)
wait_for_file "$PAUSE"
program_in two "$dir"
pid=$(pid_of two)
expect_waiting "signal during the wait" "$pid"
kill -TERM "$pid"
wait_status two
e2e_expect "signal during the wait: exit status" "status 143" "$(status_in two)"
rm "$PAUSE"
end_in one
e2e_expect "signal during the wait: the build's exit status" "status 0" "$(status_in one)"
expect_indexes "signal during the wait" "$dir" first

# --- Started together, without a pause: whoever comes second waits or
# finds the indexes built; both reach the menu.
for round in 1 2 3 4 5; do
  dir="$E2E_DIR/together-$round"
  fresh "$dir"
  program_in one "$dir"
  program_in two "$dir"
  end_in one
  end_in two
  e2e_expect "together $round: exit statuses" "status 0 status 0" "$(status_in one) $(status_in two)"
  e2e_expect "together $round: files" "$all" "$(files "$dir")"
  expect_indexes "together $round" "$dir" first
done

# --- The import during a build waits for it, then replaces the data files
# and removes the indexes of the earlier ones.
dir="$E2E_DIR/import"
fresh "$dir"
program_in one "$dir" $(during CHST.IND)
wait_for_file "$PAUSE"
type_in imp "sh -c 'echo \$\$ >\"$E2E_DIR/imp.pid\"; exec \"$VORELIS_BIN/tools/vorelis-import\" --dir \"$dir\" \"$second-substances.csv\" \"$second-names.csv\"'; echo \"import status \$?\""
wait_in imp "vorelis-import: waiting for VORELIS to open the database in"
expect_waiting "import during a build" "$(pid_of imp)"
rm "$PAUSE"
# (The command line shows "import status $?" as typed.)
import_status() { screen_of imp | grep -oE 'import status [0-9]+' | tail -1; }
e2e_check "import during a build: its exit status" "import status 0" import_status
end_in one
e2e_expect "import during a build: the program's exit status" "status 0" "$(status_in one)"
e2e_expect "import during a build: files" "CHST.DBF CHTR.DBF VORELIS.LCK" "$(files "$dir")"
e2e_expect "import during a build: the new data" "yes" "$(same "$dir/CHST.DBF" "$second/CHST.DBF")"
program_in one "$dir"
end_in one
e2e_expect "start after the import: exit status" "status 0" "$(status_in one)"
expect_indexes "start after the import" "$dir" second

# --- CHST.DBF replaced during its build (a file renamed over it): the index
# of the earlier file is thrown away and the new file's is built.
dir="$E2E_DIR/replaced"
fresh "$dir"
program_in one "$dir" $(during CHST.IND)
wait_for_file "$PAUSE"
cp "$second/CHST.DBF" "$dir/new.dbf"
mv "$dir/new.dbf" "$dir/CHST.DBF"
rm "$PAUSE"
end_in one
e2e_expect "data replaced during the build: exit status" "status 0" "$(status_in one)"
e2e_expect "data replaced during the build: files" "$all" "$(files "$dir")"
e2e_expect "data replaced during the build: CHST.IND of the new file" "yes" \
  "$(same "$dir/CHST.IND" "$E2E_DIR/ref-second/CHST.IND")"
e2e_expect "data replaced during the build: CHTR.IND" "yes" \
  "$(same "$dir/CHTR.IND" "$E2E_DIR/ref-first/CHTR.IND")"

# --- The data files replaced while the second program waits for the
# first's build of CHST.IND: the first builds from the new files (it opens
# CHTR.DBF after the pause), and the second, finding the file it had opened
# replaced, opens the new ones with the indexes the first has built.
dir="$E2E_DIR/replaced-while-waiting"
fresh "$dir"
program_in one "$dir" $(during CHST.IND)
wait_for_file "$PAUSE"
program_in two "$dir"
expect_waiting "data replaced during the wait" "$(pid_of two)"
for file in CHST.DBF CHTR.DBF; do
  cp "$second/$file" "$dir/new.dbf"
  mv "$dir/new.dbf" "$dir/$file"
done
rm "$PAUSE"
end_in one
e2e_expect "data replaced during the wait: the first's exit status" "status 0" "$(status_in one)"
expect_indexes "data replaced during the wait" "$dir" second
# The second finds the first substance of the new data by its CAS number
# (the six digits fill the first field, which then gives way to the second).
cas=$(sed -n 2p "$second-substances.csv" | cut -d, -f1)
wait_in two "F7    E N D E"
t send-keys -t two F2
wait_in two "Suchen nach CAS-Nummer"
t send-keys -t two "${cas%%-*}"
t send-keys -t two "$(cut -d- -f2,3 <<<"$cas" | tr -d -)"
wait_in two "VORELIS -  Recherche"
e2e_check "data replaced during the wait: the second shows the new data" "Stoff 5001 Name 1" \
  "screen_of two | sed -n 5p | sed 's/^ *//; s/ *$//'"
t send-keys -t two F1
end_in two
e2e_expect "data replaced during the wait: the second's exit status" "status 0" "$(status_in two)"

# --- The second program has opened CHST.DBF with its index and waits for the
# first's build of CHTR.IND; meanwhile CHST.DBF is replaced and its index
# removed (as the import does it, here without the lock). After the wait the
# second opens everything again and builds the index of the new file.
dir="$E2E_DIR/replaced-before-the-wait"
fresh "$dir"
program_in one "$dir" $(during CHTR.IND)
wait_for_file "$PAUSE"
program_in two "$dir"
expect_waiting "opened file replaced before the wait" "$(pid_of two)"
cp "$second/CHST.DBF" "$dir/new.dbf"
mv "$dir/new.dbf" "$dir/CHST.DBF"
rm "$dir/CHST.IND"
rm "$PAUSE"
end_in one
end_in two
e2e_expect "opened file replaced before the wait: exit statuses" "status 0 status 0" \
  "$(status_in one) $(status_in two)"
e2e_expect "opened file replaced before the wait: CHST.IND of the new file" "yes" \
  "$(same "$dir/CHST.IND" "$E2E_DIR/ref-second/CHST.IND")"
e2e_expect "opened file replaced before the wait: CHTR.IND" "yes" \
  "$(same "$dir/CHTR.IND" "$E2E_DIR/ref-first/CHTR.IND")"
e2e_finish
