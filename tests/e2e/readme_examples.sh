#!/bin/bash
# The README's queries on build/demo, the demo database before installation,
# work as it shows them: every query (cas, name, formula) it lists finds
# something, and every example with its answer ("$ build/vorelis -d
# build/demo ..." and the lines below it, up to a "...") gives that answer.
. "$(dirname "$0")/lib/query.sh"

e2e_import_demo "$DIR/demo"
/usr/bin/python3 - "$VORELIS_SOURCE_DIR/README.md" "$VORELIS_BIN/vorelis" "$DIR/demo" <<'PY'
import shlex
import subprocess
import sys

readme, program, demo = sys.argv[1:]
PREFIX = "build/vorelis -d build/demo "
QUERIES = {"cas", "name", "formula"}
failures = 0


def run(command):
    words = shlex.split(command.split("  #")[0])
    args = [program, "-d", demo] + words[3:]
    done = subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return done.returncode, done.stdout.splitlines(), done.stderr


def fail(what, expected, actual):
    global failures
    failures += 1
    print(f"FAIL: {what}\n  expected: {expected}\n  actual:   {actual}", file=sys.stderr)


lines = open(readme, encoding="utf-8").read().splitlines()
queries = examples = 0
for i, line in enumerate(lines):
    code = line[4:] if line.startswith("    ") else None
    if code is None:
        continue
    if code.startswith(PREFIX) and QUERIES & set(shlex.split(code.split("  #")[0])):
        queries += 1
        status, out, err = run(code)
        if status != 0 or not out:
            fail(code, "status 0 and an answer", f"status {status}: {err.strip()}")
    elif code.startswith("$ " + PREFIX):
        examples += 1
        shown = []
        for later in lines[i + 1:]:
            if not later.startswith("    ") or later[4:].startswith("$ ") or later[4:] == "...":
                break
            shown.append(later[4:])
        status, out, err = run(code[2:])
        if status != 0 or out[:len(shown)] != shown:
            fail(code[2:], "\n            ".join(shown),
                 f"status {status}: " + "\n            ".join(out[:len(shown)]) + err)
if queries < 4 or examples < 2:
    fail("the README's queries on build/demo", "at least 4 queries and 2 examples",
         f"{queries} queries, {examples} examples")
if failures:
    print(f"{failures} check(s) failed", file=sys.stderr)
    sys.exit(1)
print(f"all checks passed ({queries} queries, {examples} examples)")
PY
