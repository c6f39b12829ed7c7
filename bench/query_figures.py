#!/usr/bin/env python3
"""The queries from scripts: time and memory of the real program.

    bench/query_figures.py BUILD_DIR [NAMES]

BUILD_DIR holds vorelis and tools/vorelis-gen-db (a release build such as
build-bench). A database of NAMES trivial names (default 1,000,000; a fifth
as many substances) is generated into BUILD_DIR/bench-query (kept for the
next run), its index files built by a first query. Then, each the median of
$BENCH_REPETITIONS runs (default 5), output to a pipe that reads it all:

- one CAS number against a thousand of them in one call (standard input):
  the call opens the database once, so a thousand take less than 3 times as
  long as one;
- 20 lines of CAS numbers on standard input against 2,000,000: the peak of
  private memory, sampled as below. Each line is answered as it is read, so the
  2,000,000 stay within the private memory of the 20;
- a name query that finds about ten substances against one that finds
  most of them: the peak of private memory (Anonymous in
  /proc/PID/smaps_rollup, sampled every millisecond) and the peak resident
  memory. A query writes each substance as it finds it, so the one with many
  matches stays within the private memory of the one with ten; its resident
  memory grows only by the pages of the files it maps.

The table goes to standard output and, as Markdown, to
BUILD_DIR/bench-query.md.
"""

import json
import os
import statistics
import subprocess
import sys
import threading
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def database(build, names):
    """The generated database of NAMES names in BUILD_DIR/bench-query (made
    when missing) and empty settings beside it: (work dir, db dir, settings)."""
    work = os.path.join(build, "bench-query")
    db = os.path.join(work, f"db-{names}")
    os.makedirs(work, exist_ok=True)
    config = os.path.join(work, "vorelis.conf")
    open(config, "w").close()
    if not os.path.exists(os.path.join(db, "CHTR.DBF")):
        subprocess.run([os.path.join(build, "tools", "vorelis-gen-db"), f"--dir={db}",
                        f"--substances={names // 5}", f"--names={names}", "--seed=1",
                        f"--input={SOURCE}/data/pubchem-substances.tsv"],
                       check=True, stdout=subprocess.DEVNULL)
    return work, db, config


def run(argv, stdin_bytes=None, sample=False):
    """Runs argv; returns (seconds, bytes of output, peak private KiB, peak RSS KiB)."""
    env = dict(os.environ, VORELIS_CONFIG=CONFIG)
    env.pop("TERM", None)
    start = time.perf_counter()
    # Standard input from a file, so that nothing but the program is timed.
    source = subprocess.DEVNULL
    if stdin_bytes is not None:
        with open(INPUT, "wb") as f:
            f.write(stdin_bytes)
        source = open(INPUT, "rb")
    p = subprocess.Popen(argv, stdin=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         env=env)
    if stdin_bytes is not None:
        source.close()
    peak = [0]
    done = threading.Event()

    def sampler():
        path = f"/proc/{p.pid}/smaps_rollup"
        while not done.is_set():
            try:
                with open(path) as f:
                    for line in f:
                        if line.startswith("Anonymous:"):
                            peak[0] = max(peak[0], int(line.split()[1]))
            except OSError:
                pass
            time.sleep(0.001)

    t = threading.Thread(target=sampler) if sample else None
    if t:
        t.start()
    size = 0
    while True:
        chunk = p.stdout.read(1 << 20)
        if not chunk:
            break
        size += len(chunk)
    err = p.stderr.read()
    _, status, usage = os.wait4(p.pid, 0)
    seconds = time.perf_counter() - start
    done.set()
    if t:
        t.join()
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit(f"query_figures.py: {' '.join(argv)}: status {code}: {err.decode(errors='replace')}")
    return seconds, size, peak[0], usage.ru_maxrss


def median(argv, stdin_bytes=None, sample=False):
    runs = [run(argv, stdin_bytes, sample) for _ in range(REPETITIONS)]
    return tuple(statistics.median(r[k] for r in runs) for k in range(4))


def main():
    global CONFIG, REPETITIONS, INPUT
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    REPETITIONS = int(os.environ.get("BENCH_REPETITIONS", "5"))
    vorelis = os.path.join(build, "vorelis")
    work, db, CONFIG = database(build, names)
    INPUT = os.path.join(work, "input.txt")
    q = [vorelis, "-d", db]
    run(q + ["cas", "64-17-5"])  # builds the index files
    listing = [json.loads(line) for line in subprocess.run(
        q + ["--format=jsonl", "--fields=cas,names", "name", "e"],
        env=dict(os.environ, VORELIS_CONFIG=CONFIG), check=True,
        capture_output=True, text=True).stdout.splitlines()]
    many_found = len(listing)
    cas = [a["cas"] for a in listing[:: max(1, many_found // 1000)]][:1000]
    one = cas[0]
    # The longest word of a name of one substance: a handful of matches.
    rare = max(listing[many_found // 2]["names"][0].split(), key=len)[:20].lower()
    figures = []
    t1 = median(q + ["--format=csv", "cas", one])[0]
    t1000 = median(q + ["--format=csv", "cas", "-"], ("\n".join(cas) + "\n").encode())[0]
    figures.append(("cas: 1 CAS number", f"{t1 * 1000:.1f} ms", ""))
    figures.append((f"cas: {len(cas)} CAS numbers in one call", f"{t1000 * 1000:.1f} ms",
                    f"{t1000 / t1:.2f}x one (goal < 3x: {'met' if t1000 < 3 * t1 else 'missed'})"))
    # Standard input is answered line by line: the private memory of 2,000,000
    # lines stays within that of 20.
    lines = [median(q + ["--format=csv", "--fields=cas", "cas", "-"], f"{one}\n".encode() * n,
                    sample=True) for n in (20, 2000000)]
    figures.append(("cas -: 20 lines", f"{lines[0][0] * 1000:.1f} ms",
                    f"private {lines[0][2] / 1024:.1f} MiB"))
    flat = lines[1][2] <= lines[0][2] + 1024  # one MiB of slack for the sampling
    figures.append(("cas -: 2,000,000 lines", f"{lines[1][0] * 1000:.0f} ms",
                    f"private {lines[1][2] / 1024:.1f} MiB, +{(lines[1][2] - lines[0][2]) / 1024:.1f}"
                    f" MiB (goal: within the 20 lines': {'met' if flat else 'missed'})"))
    few = median(q + ["--format=json", "name", rare], sample=True)
    many = median(q + ["--format=json", "name", "e"], sample=True)
    mapped = sum(os.path.getsize(os.path.join(db, f)) for f in os.listdir(db)
                 if f.upper().endswith((".DBF", ".IND")))
    rare_count = subprocess.run(q + ["--format=csv", "--no-header", "--fields=cas", "name", rare],
                                env=dict(os.environ, VORELIS_CONFIG=CONFIG),
                                capture_output=True, text=True).stdout.count("\n")
    figures.append((f"name '{rare}': {rare_count} found", f"{few[0] * 1000:.1f} ms",
                    f"private {few[2] / 1024:.1f} MiB, resident {few[3] / 1024:.1f} MiB"))
    figures.append((f"name 'e': {many_found} found, {many[1] / 1048576:.0f} MiB of JSON",
                    f"{many[0] * 1000:.0f} ms",
                    f"private {many[2] / 1024:.1f} MiB, resident {many[3] / 1024:.1f} MiB"))
    within = many[2] <= few[2] + 1024  # one MiB of slack for the sampling
    figures.append(("name: private memory, many against few", "",
                    f"+{(many[2] - few[2]) / 1024:.1f} MiB "
                    f"(goal: within the few's: {'met' if within else 'missed'}); resident "
                    f"+{(many[3] - few[3]) / 1024:.1f} MiB of {mapped / 1048576:.0f} MiB mapped files"))

    width = max(len(f[0]) for f in figures)
    md = [f"Queries on {names:,} names ({names // 5:,} substances), median of {REPETITIONS} runs",
          "", "| query | time | figure |", "|---|---|---|"]
    for name, t, note in figures:
        print(f"{name:<{width}}  {t:>10}  {note}")
        md.append(f"| {name} | {t} | {note} |")
    with open(os.path.join(build, "bench-query.md"), "w") as f:
        f.write("\n".join(md) + "\n")


CONFIG = ""
INPUT = ""
REPETITIONS = 5

if __name__ == "__main__":
    main()
