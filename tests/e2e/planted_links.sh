#!/bin/bash
# What someone has put where the index build writes its own files (the
# partial index CHST.IND.$$$ or CHTR.IND.$$$, the sort file 843~~567.$$$)
# is not written through: a link there halts the start with a text that
# names the file, the link's target stays as it was, and no index becomes a
# link; once it is gone the start builds. A regular file there, left by a
# build that was killed, is replaced, and the start builds at once.
. "$(dirname "$0")/lib/tmux.sh"
. "$(dirname "$0")/lib/instances.sh"

# 40,000 substances with one name each: both builds use the sort file.
db="$E2E_DIR/db"
generated_database "$db" 40000 1
victim="$E2E_DIR/victim"
printf 'a file of the user that a link points at\n' >"$victim"
shell_start
all="CHST.DBF CHST.IND CHTR.DBF CHTR.IND VORELIS.LCK"
# The screen as one line: the halt screen breaks its text at the 80th column.
joined() { screen_of e2e | tr -d '\n'; }

for planted in 'CHST.IND.$$$' 'CHTR.IND.$$$' "$SORT_FILE"; do
  rm -f "$db"/*.IND
  ln -s "$victim" "$db/$planted"
  program_in e2e "$db"
  wait_status e2e
  e2e_expect "link at $planted: exit status" "status 5" "$(status_in e2e)"
  e2e_check "link at $planted: halt text" "yes" \
    "joined | grep -qF -- '$db/$planted ist keine gewöhnliche Datei. [Index_On]' && echo yes || echo no"
  e2e_expect "link at $planted: the target unchanged" \
    "a file of the user that a link points at" "$(cat "$victim")"
  e2e_expect "link at $planted: the link unchanged" "$victim" "$(readlink "$db/$planted")"
  for index in CHST.IND CHTR.IND; do
    e2e_expect "link at $planted: $index no link" "no" "$([ -L "$db/$index" ] && echo yes || echo no)"
  done
  rm "$db/$planted"
  program_in e2e "$db"
  end_in e2e
  e2e_expect "after the link at $planted: exit status" "status 0" "$(status_in e2e)"
  e2e_expect "after the link at $planted: files" "$all" "$(files "$db")"
  cp "$db/CHST.IND" "$E2E_DIR/CHST.IND"
  cp "$db/CHTR.IND" "$E2E_DIR/CHTR.IND"

  rm "$db"/*.IND
  printf 'left by a build that was killed\n' >"$db/$planted"
  program_in e2e "$db"
  end_in e2e
  e2e_expect "leftover $planted: exit status" "status 0" "$(status_in e2e)"
  e2e_expect "leftover $planted: files" "$all" "$(files "$db")"
  for index in CHST.IND CHTR.IND; do
    e2e_expect "leftover $planted: $index" "yes" "$(same "$db/$index" "$E2E_DIR/$index")"
  done
done
e2e_finish
