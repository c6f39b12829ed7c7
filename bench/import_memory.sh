#!/bin/sh
# Peak memory and time of vorelis-import on a large database, against the
# size of the data files it writes.
#
#   bench/import_memory.sh BUILD_DIR [SUBSTANCES [NAMES]]
#
# BUILD_DIR holds tools/vorelis-gen-db, tools/vorelis-export and
# tools/vorelis-import (a release build, such as build-bench). The default is
# 666,667 substances and 10,000,000 names. vorelis-gen-db writes the database,
# vorelis-export turns it into the two CSV files, and vorelis-import, run
# under /usr/bin/time -v, builds the data files from them again. The work
# files go to BUILD_DIR/bench-import (removed at the end unless KEEP=1).
# The figures go to standard output and, as Markdown, to
# BUILD_DIR/bench-import.md.
set -eu

build=${1:?usage: bench/import_memory.sh BUILD_DIR [SUBSTANCES [NAMES]]}
substances=${2:-666667}
names=${3:-10000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
tools=$build/tools
work=$build/bench-import

for tool in vorelis-gen-db vorelis-export vorelis-import; do
  if [ ! -x "$tools/$tool" ]; then
    echo "import_memory.sh: $tools/$tool is not built" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "import_memory.sh: /usr/bin/time is missing (Debian package time)" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$work"
"$tools/vorelis-gen-db" --dir="$work/generated" --substances="$substances" --names="$names" \
  --input="$source_dir/data/pubchem-substances.tsv" >/dev/null
"$tools/vorelis-export" --quiet "$work/generated" "$work/substances.csv" "$work/names.csv"

/usr/bin/time -v -o "$work/time.txt" \
  "$tools/vorelis-import" --quiet --dir "$work/imported" "$work/substances.csv" "$work/names.csv"

# The records must come back as they were (the header's date aside).
for f in CHST.DBF CHTR.DBF; do
  if ! cmp -s -i 4 "$work/generated/$f" "$work/imported/$f"; then
    echo "import_memory.sh: the imported $f differs from the generated one" >&2
    exit 1
  fi
done

size() { stat -c %s "$1"; }
mib() { echo $(( ($1 + 524287) / 1048576 )); }
csv=$(( $(size "$work/substances.csv") + $(size "$work/names.csv") ))
dbf=$(( $(size "$work/imported/CHST.DBF") + $(size "$work/imported/CHTR.DBF") ))
peak_kib=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
elapsed=$(sed -n 's/^[[:space:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
peak=$(( peak_kib * 1024 ))
ratio=$(awk -v p="$peak" -v d="$dbf" 'BEGIN { printf "%.2f", p / d }')

{
  echo "| vorelis-import of $substances substances, $names names | |"
  echo "|---|---|"
  echo "| CSV input | $(mib "$csv") MiB |"
  echo "| data files written | $(mib "$dbf") MiB |"
  echo "| peak memory (maximum resident set size) | $(mib "$peak") MiB |"
  echo "| peak memory / data files | $ratio |"
  echo "| wall-clock time | $elapsed |"
} | tee "$build/bench-import.md"

if [ "${KEEP:-0}" != 1 ]; then rm -rf "$work"; fi
