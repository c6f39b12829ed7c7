# A user who may read the database in $DB but not write its directory, for
# the scripts that test what such a reader is refused. Source it once
# E2E_DIR is 755; run the reader as: as_reader PROGRAM ARGUMENTS...
# It is nobody under root; the owner itself once the directory is 555.
if [ "$(id -u)" = 0 ]; then
  AS="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --inh-caps=-all"
  $AS test -x "$E2E_DIR" ||
    { echo "nobody cannot reach $E2E_DIR: set TMPDIR to a directory every user may enter" >&2; exit 1; }
else
  AS=""
fi
as_reader() {
  [ -n "$AS" ] || chmod 555 "$DB"
  local status=0
  $AS "$@" || status=$?
  [ -n "$AS" ] || chmod 755 "$DB"
  return $status
}
