#!/bin/bash
# Printing through a real CUPS scheduler under a German and an English
# locale: the sheet arrives byte for byte as the file printer writes it and
# carries its title; a disabled queue brings up the printer question and N
# prints once it is enabled again; a job that lp refuses halts with lp's
# reason.
. "$(dirname "$0")/lib/tmux.sh"
: "${VORELIS_SOURCE_DIR:?}"
. "$(dirname "$0")/lib/cupsd.sh"

"$VORELIS_BIN/tools/vorelis-import" --dir "$E2E_DIR" \
  "$VORELIS_SOURCE_DIR/demo/substances.csv" "$VORELIS_SOURCE_DIR/demo/names.csv" >/dev/null
# The locales, generated for the test (a German one as the users have it).
LOCALES="$E2E_DIR/locales"
mkdir -p "$LOCALES"
localedef -i de_DE -f UTF-8 "$LOCALES/de_DE.UTF-8"
localedef -i en_US -f UTF-8 "$LOCALES/en_US.UTF-8"
e2e_cups_start

# Starts the program with the printer setting, the locale and one more
# setting line.
vorelis() {
  printf 'user = Pr\xc3\xbcfung\nprinter = %s\n%s\n' "$1" "${3:-}" >"$E2E_DIR/vorelis.conf"
  e2e_start tmux-256color "LOCPATH='$LOCALES' LANG=$2 CUPS_SERVER='$CUPS_SERVER' \
VORELIS_CONFIG='$E2E_DIR/vorelis.conf' '$VORELIS_BIN/vorelis'"
  e2e_wait_for "F7    E N D E"
}
ethanol() {
  e2e_type_cas 64-17-5
  e2e_wait_for "VORELIS -  Recherche"
}
sheet_arrived() { cmp -s "$E2E_DIR/reference.txt" "$E2E_CUPS_OUT"; }

# The reference: the same sheet from the file printer, in UTF-8.
vorelis "file:$E2E_DIR/reference.txt" en_US.UTF-8 "printer_encoding = utf-8"
ethanol
t send-keys -t e2e F2
e2e_until test -s "$E2E_DIR/reference.txt"
e2e_check "reference sheet: 40 lines" "40" 'wc -l <"$E2E_DIR/reference.txt" | tr -d " "'
t send-keys -t e2e F1
e2e_wait_for "F7    E N D E"
t send-keys -t e2e F7
e2e_wait_for "exit status 0"

for lang in de_DE.UTF-8 en_US.UTF-8; do
  # The default queue in German, the named one in English.
  if [ "$lang" = de_DE.UTF-8 ]; then printer="lp"; else printer="lp -d labor"; fi
  vorelis "$printer" "$lang"
  ethanol
  rm -f "$E2E_CUPS_OUT"
  t send-keys -t e2e F2
  e2e_cups_wait_printed
  e2e_check "$lang: the sheet byte for byte" "same" 'sheet_arrived && echo same'
  e2e_check "$lang: the job's title" "VORELIS 64-17-5" 'cat "$E2E_CUPS_OUT.title"'
  e2e_check "$lang: no printer question" "0" 'e2e_count "Drucker nicht bereit"'

  # A disabled queue is not ready; N asks again, and prints once it is enabled.
  cupsdisable labor
  rm -f "$E2E_CUPS_OUT" "$E2E_CUPS_OUT.title"
  t send-keys -t e2e F2
  e2e_wait_for "Drucker nicht bereit. Zurück (J/N)"
  cupsenable labor
  t send-keys -t e2e N
  e2e_cups_wait_printed
  e2e_check "$lang: printed after enabling" "same" 'sheet_arrived && echo same'
  e2e_check "$lang: the question gone" "0" 'e2e_count "Drucker nicht bereit"'

  # A job that lp refuses halts with the write fault and lp's reason: the
  # sheets printed so far use up a quota of one kilobyte. (A user the queue
  # denies would not see it at all unless root, and the queue would not be
  # ready.)
  lpadmin -p labor -o job-quota-period=604800 -o job-k-limit=1
  t send-keys -t e2e F2
  e2e_wait_for "Quota limit reached"
  e2e_check "$lang: halt text" "1" \
    'e2e_count "Fehler beim Schreiben auf LPT1: lp: Quota limit reached. \[PrintSheet\]"'
  e2e_wait_for "exit status"
  e2e_check "$lang: exit status" "exit status 160" 'e2e_exit_status'
  lpadmin -p labor -o job-quota-period=0 -o job-k-limit=0
done
e2e_finish
