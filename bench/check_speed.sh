#!/bin/sh
# Time of vorelis-check on a generated database with its index files.
#
#   bench/check_speed.sh BUILD_DIR [SUBSTANCES [NAMES]]
#
# BUILD_DIR holds vorelis and tools/vorelis-gen-db and tools/vorelis-check
# (a release build, such as build-bench). The default is 66,667 substances
# and 1,000,000 names. vorelis-gen-db writes the database into
# BUILD_DIR/bench-check, VORELIS itself builds the index files there (started
# in tmux, ended with F7 once both files are whole), and vorelis-check runs
# five times; the median wall-clock time goes to standard output and, as
# Markdown, to BUILD_DIR/bench-check.md.
set -eu

build=${1:?usage: bench/check_speed.sh BUILD_DIR [SUBSTANCES [NAMES]]}
substances=${2:-66667}
names=${3:-1000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
work=$build/bench-check
socket=vorelis-bench-check-$$

rm -rf "$work"
"$build/tools/vorelis-gen-db" --dir="$work" --substances="$substances" --names="$names" \
  --input="$source_dir/data/pubchem-substances.tsv" >/dev/null

# The index files as the program builds them: both there, no build running.
tmux -L "$socket" new-session -d -x 80 -y 25 "cd '$work' && TERM=xterm exec '$build/vorelis'"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT
tries=0
until [ -f "$work/CHST.IND" ] && [ -f "$work/CHTR.IND" ] && ! ls "$work"/*.\$\$\$ >/dev/null 2>&1 &&
  tmux -L "$socket" capture-pane -p | grep -q 'F7'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 3000 ]; then
    echo "check_speed.sh: VORELIS did not build the index files" >&2
    exit 1
  fi
  sleep 0.1
done
tmux -L "$socket" send-keys F7
while tmux -L "$socket" has-session 2>/dev/null; do sleep 0.1; done

times=""
for run in 1 2 3 4 5; do
  start=$(date +%s.%N)
  status=0
  "$build/tools/vorelis-check" --quiet "$work" >/dev/null || status=$?
  end=$(date +%s.%N)
  if [ "$status" != 0 ]; then
    echo "check_speed.sh: vorelis-check found problems (status $status)" >&2
    exit 1
  fi
  times="$times $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
done
median=$(echo "$times" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 3p)
{
  echo "| vorelis-check of $substances substances, $names names, with index files | |"
  echo "|---|---|"
  echo "| median of 5 runs | ${median} s |"
  echo "| goal | under 2 s |"
} | tee "$build/bench-check.md"
rm -rf "$work"
