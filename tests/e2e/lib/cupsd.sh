# Shared by the printing scripts: a CUPS scheduler of the test's own, with its
# own configuration, spool and socket in the test's directory (CUPS_SERVER
# names the socket), and one queue "labor" whose printer is a file: each job
# arrives whole in $E2E_CUPS_OUT, its title in $E2E_CUPS_OUT.title. Source it
# after lib/tmux.sh; the scheduler is stopped on exit.

for c in cupsd lpadmin lpstat lp cupsenable cupsdisable; do
  command -v "$c" >/dev/null || PATH=$PATH:/usr/sbin
  command -v "$c" >/dev/null || { echo "$c is not installed (cups-daemon, cups-client)" >&2; exit 1; }
done

E2E_CUPS="$E2E_DIR/cups"
E2E_CUPS_OUT="$E2E_CUPS/out/labor.prn"
E2E_CUPS_PID=

e2e_cups_stop() {
  if [ -n "$E2E_CUPS_PID" ]; then
    kill "$E2E_CUPS_PID" 2>/dev/null || true
    wait "$E2E_CUPS_PID" 2>/dev/null || true
  fi
  e2e_cleanup
}
trap e2e_cups_stop EXIT

e2e_cups_running() { lpstat -r 2>/dev/null | grep -q "scheduler is running"; }

e2e_cups_start() {
  mkdir -p "$E2E_CUPS"/{spool/tmp,cache,run,log,out,bin/backend}
  chmod 755 "$E2E_DIR"
  # The scheduler's programs, with a backend of our own that writes the file.
  local d
  for d in /usr/lib/cups/*; do [ "$(basename "$d")" = backend ] || ln -s "$d" "$E2E_CUPS/bin/"; done
  cat >"$E2E_CUPS/bin/backend/testfile" <<'BACKEND'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file testfile "Unknown" "A file of the test"'; exit 0; }
out=${DEVICE_URI#testfile:}
printf '%s' "$3" >"$out.title"
if [ -n "${6:-}" ]; then cat "$6"; else cat; fi >"$out.part" && mv "$out.part" "$out"
BACKEND
  chmod 700 "$E2E_CUPS/bin/backend/testfile"
  cat >"$E2E_CUPS/cupsd.conf" <<CONF
Listen $E2E_CUPS/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
  cat >"$E2E_CUPS/cups-files.conf" <<CONF
ServerRoot $E2E_CUPS
ServerBin $E2E_CUPS/bin
RequestRoot $E2E_CUPS/spool
TempDir $E2E_CUPS/spool/tmp
StateDir $E2E_CUPS/run
CacheDir $E2E_CUPS/cache
ErrorLog $E2E_CUPS/log/error_log
AccessLog $E2E_CUPS/log/access_log
PageLog $E2E_CUPS/log/page_log
CONF
  # An ordinary user runs the scheduler, its filters and its backend as
  # itself; root runs them as the system's lp user, as a real scheduler does.
  if [ "$(id -u)" != 0 ]; then
    printf 'User %s\nGroup %s\nSystemGroup %s\n' "$(id -un)" "$(id -gn)" "$(id -gn)" \
      >>"$E2E_CUPS/cups-files.conf"
  fi
  export CUPS_SERVER="$E2E_CUPS/cups.sock"
  # Started from a copy: a confinement profile for the system's scheduler
  # (AppArmor's for /usr/sbin/cupsd) keeps it out of the test's directory and
  # from running the test's backend there.
  cp "$(command -v cupsd)" "$E2E_CUPS/cupsd"
  "$E2E_CUPS/cupsd" -f -c "$E2E_CUPS/cupsd.conf" -s "$E2E_CUPS/cups-files.conf" >"$E2E_CUPS/log/cupsd.out" 2>&1 &
  E2E_CUPS_PID=$!
  e2e_until e2e_cups_running || { echo "the CUPS scheduler did not start:" >&2; cat "$E2E_CUPS/log/"* >&2; exit 1; }
  lpadmin -p labor -E -v "testfile:$E2E_CUPS_OUT" 2>/dev/null
  lpadmin -d labor
}

# Waits until a job has arrived in the file; true when it has.
e2e_cups_printed() { [ -f "$E2E_CUPS_OUT" ]; }
e2e_cups_wait_printed() {
  e2e_until e2e_cups_printed && return 0
  echo "timed out waiting for a job to arrive" >&2
  lpstat -l -p labor -o >&2 || true
  return 1
}
