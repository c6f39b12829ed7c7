#!/usr/bin/env python3
"""vorelis serve under load: wrk against the real server, beside its baselines.

    bench/serve_figures.py BUILD_DIR [NAMES]

BUILD_DIR holds vorelis and tools/vorelis-gen-db (a release build such as
build-bench). The database of NAMES trivial names (default 1,000,000) is the
one bench/query_figures.py generates into BUILD_DIR/bench-query. The server
listens on a free loopback port; wrk (two threads) asks it, and every figure
is taken in this one run:

- CAS lookups (a thousand CAS numbers of the database, in turn) against the
  same server's constant page /api, which needs no database: at least 50 %
  of its requests per second;
- name searches (fragments that find a handful of substances each) against
  the same searches back to back in one process (vorelis name -, one search
  a line): at least 80 % of its rate;
- CAS lookups over 256 connections: the 99th percentile of the latency no
  more than 4 times the median;
- 60 s of CAS, formula and info requests: no error (wrk's connect, read,
  write and timeout errors and answers other than 2xx, and the server's log);
- the server's private memory (Anonymous in /proc/PID/smaps_rollup): after
  1,000 requests on one connection, once warm (every load above run once,
  256 connections among them) and after 1,000,000 and 2,000,000 requests.
  Each connection open at once holds a pool of 16 KiB and the memory freed
  stays with the allocator of the polling thread, so the memory rises with
  the most connections held at once, not with the requests: the goal is
  the warm figure after 1,000,000 and after 2,000,000 requests, within
  1 MiB; the 1,000 on one connection are shown beside it.

The table goes to standard output and, as Markdown, to
BUILD_DIR/bench-serve.md.
"""

import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.parse

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "bench"))
import query_figures  # noqa: E402

# Cycles through the paths of the file WRK_PATHS; at the end writes the
# figures wrk gathered as one JSON line.
WRK_SCRIPT = r"""
local paths = {}
for line in io.lines(os.getenv("WRK_PATHS")) do paths[#paths + 1] = line end
local i = math.random(#paths)
request = function()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
done = function(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    '\nFIGURES {"requests": %d, "seconds": %f, "connect": %d, "read": %d, "write": %d, ' ..
    '"status": %d, "timeout": %d, "p50": %f, "p99": %f}\n',
    summary.requests, summary.duration / 1e6, e.connect, e.read, e.write, e.status,
    e.timeout, latency:percentile(50), latency:percentile(99)))
end
"""


class Server:
    """vorelis serve on a free loopback port; its log read by a thread that
    counts the requests and the answers of 5xx."""

    def __init__(self, vorelis, db, config):
        env = dict(os.environ, VORELIS_CONFIG=config)
        env.pop("TERM", None)
        self.process = subprocess.Popen([vorelis, "-d", db, "--listen=127.0.0.1:0", "serve"],
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, env=env)
        self.logged = 0
        self.server_errors = 0
        self.port = None
        self.ready = threading.Event()
        self.reader = threading.Thread(target=self.read_log, daemon=True)
        self.reader.start()
        self.ready.wait()
        if self.port is None:
            sys.exit("serve_figures.py: the server did not start")

    def read_log(self):
        for line in self.process.stderr:
            if self.port is None:
                text = line.decode(errors="replace")
                if "listening on http://" in text:
                    self.port = int(text.rsplit(":", 1)[1].strip(" /\n"))
                    self.ready.set()
                continue
            self.logged += 1
            fields = line.split(b'" ')
            if len(fields) > 1 and fields[-1][:1] == b"5":
                self.server_errors += 1
        self.ready.set()

    def private_kib(self):
        with open(f"/proc/{self.process.pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Anonymous:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.reader.join()


def wrk(port, paths_file, connections, seconds):
    script = os.path.join(os.path.dirname(paths_file), "paths.lua")
    with open(script, "w") as f:
        f.write(WRK_SCRIPT)
    out = subprocess.run(["wrk", "-t2", f"-c{connections}", f"-d{seconds}s", "--latency",
                          "-s", script, f"http://127.0.0.1:{port}"],
                         env=dict(os.environ, WRK_PATHS=paths_file), check=True,
                         capture_output=True, text=True).stdout
    line = next(l for l in out.splitlines() if l.startswith("FIGURES "))
    f = json.loads(line[len("FIGURES "):])
    f["rate"] = f["requests"] / f["seconds"]
    f["errors"] = f["connect"] + f["read"] + f["write"] + f["status"] + f["timeout"]
    return f


def write_paths(work, name, paths):
    path = os.path.join(work, f"serve-{name}.txt")
    with open(path, "w") as f:
        f.write("\n".join(paths) + "\n")
    return path


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
    seconds = int(os.environ.get("BENCH_SERVE_SECONDS", "10"))
    vorelis = os.path.join(build, "vorelis")
    load_before = os.getloadavg()
    work, db, config = query_figures.database(build, names)
    env = dict(os.environ, VORELIS_CONFIG=config)
    env.pop("TERM", None)
    q = [vorelis, "-d", db]
    subprocess.run(q + ["cas", "64-17-5"], env=env, capture_output=True)  # the index files
    listing = [json.loads(line) for line in subprocess.run(
        q + ["--format=jsonl", "--fields=cas,formula,names", "name", "e"], env=env,
        check=True, capture_output=True, text=True).stdout.splitlines()]
    sample = listing[:: max(1, len(listing) // 1000)][:1000]
    cas_paths = write_paths(work, "cas", [f"/api/cas/{s['cas']}" for s in sample])
    # The longest word of a first name of twenty substances: a handful of
    # substances each.
    fragments = []
    for s in listing[len(listing) // 3:: max(1, len(listing) // 60)][:20]:
        word = max(s["names"][0].split(), key=len)[:20].lower()
        if len(word) >= 6 and word not in fragments:
            fragments.append(word)
    name_paths = write_paths(work, "name", ["/api/name?q=" + urllib.parse.quote(f)
                                            for f in fragments])
    formulas = sorted({s["formula"] for s in sample if s["formula"]})[:100]
    mixed = ([f"/api/cas/{s['cas']}" for s in sample] +
             ["/api/formula/" + urllib.parse.quote(f) for f in formulas] + ["/api/info"] * 10)
    mixed_paths = write_paths(work, "mixed", mixed)
    constant_paths = write_paths(work, "constant", ["/api"])

    # The same name searches back to back in one process, as many as take
    # about the time of a wrk run.
    line_count = len(fragments) * 5
    start = time.perf_counter()
    subprocess.run(q + ["--format=json", "name", "-"], env=env, check=True,
                   input=("\n".join(fragments * 5) + "\n").encode(), stdout=subprocess.DEVNULL)
    once = time.perf_counter() - start
    repeat = max(1, int(seconds / max(once, 1e-3)))
    start = time.perf_counter()
    subprocess.run(q + ["--format=json", "name", "-"], env=env, check=True,
                   input=("\n".join(fragments * 5 * repeat) + "\n").encode(),
                   stdout=subprocess.DEVNULL)
    in_process = line_count * repeat / (time.perf_counter() - start)

    server = Server(vorelis, db, config)
    try:
        constant_size = len(http_get(server.port, "/api"))
        # 1,000 requests, then the private memory.
        conn = http.client.HTTPConnection("127.0.0.1", server.port)
        for i in range(1000):
            conn.request("GET", f"/api/cas/{sample[i % len(sample)]['cas']}")
            conn.getresponse().read()
        conn.close()
        memory_1k = server.private_kib()
        served = 1000
        constant = wrk(server.port, constant_paths, 32, seconds)
        cas = wrk(server.port, cas_paths, 32, seconds)
        name = wrk(server.port, name_paths, 4, seconds)
        wide = wrk(server.port, cas_paths, 256, seconds)
        memory_warm = server.private_kib()
        served += sum(f["requests"] for f in (constant, cas, name, wide))
        served_warm = served
        steady = wrk(server.port, mixed_paths, 64, 60)
        served += steady["requests"]
        memory = []
        for goal in (1000000, 2000000):
            while served < goal:
                more = wrk(server.port, mixed_paths, 64, seconds)
                steady["errors"] += more["errors"]
                served += more["requests"]
            memory.append((served, server.private_kib()))
    finally:
        server.stop()
    logged_errors = server.server_errors

    figures = []

    def figure(label, value, note=""):
        figures.append((label, value, note))

    def verdict(ok):
        return "met" if ok else "missed"

    figure(f"constant page /api ({constant_size:,} bytes), 32 connections",
           f"{constant['rate']:,.0f}/s", f"median {constant['p50'] / 1000:.2f} ms")
    figure("CAS lookups, 32 connections", f"{cas['rate']:,.0f}/s",
           f"{cas['rate'] / constant['rate']:.0%} of the constant page "
           f"(goal >= 50 %: {verdict(cas['rate'] >= 0.5 * constant['rate'])})")
    figure(f"name searches in one process ({len(fragments)} fragments in turn)",
           f"{in_process:,.1f}/s", "vorelis --format=json name -")
    figure("name searches, 4 connections", f"{name['rate']:,.1f}/s",
           f"{name['rate'] / in_process:.0%} of one process "
           f"(goal >= 80 %: {verdict(name['rate'] >= 0.8 * in_process)})")
    figure("CAS lookups, 256 connections", f"{wide['rate']:,.0f}/s",
           f"median {wide['p50'] / 1000:.2f} ms, p99 {wide['p99'] / 1000:.2f} ms = "
           f"{wide['p99'] / wide['p50']:.1f}x (goal <= 4x: "
           f"{verdict(wide['p99'] <= 4 * wide['p50'])})")
    errors = steady["errors"] + logged_errors + sum(
        f["errors"] for f in (constant, cas, name, wide))
    figure("60 s of CAS, formula and info requests, 64 connections",
           f"{steady['requests']:,}", f"{errors} errors (goal 0: {verdict(errors == 0)})")
    figure("private memory after 1,000 requests on one connection",
           f"{memory_1k / 1024:.1f} MiB", "before any load")
    figure(f"private memory warm (after {served_warm:,} requests, 256 connections among them)",
           f"{memory_warm / 1024:.1f} MiB",
           f"+{(memory_warm - memory_1k) / 1024:.1f} MiB over 1,000 requests")
    for count, kib in memory:
        figure(f"private memory after {count:,} requests", f"{kib / 1024:.1f} MiB",
               f"{(kib - memory_warm) / 1024:+.1f} MiB against warm (goal: within 1 MiB: "
               f"{verdict(abs(kib - memory_warm) <= 1024)})")

    width = max(len(f[0]) for f in figures)
    load = os.getloadavg()
    md = [f"vorelis serve on {names:,} names ({names // 5:,} substances), wrk with two threads "
          f"on loopback, {seconds} s a run; {os.cpu_count()} processors, load average "
          f"{load_before[0]:.0f} before the run and {load[0]:.0f} after it", "", "| load | figure | against its baseline |",
          "|---|---|---|"]
    for label, value, note in figures:
        print(f"{label:<{width}}  {value:>12}  {note}")
        md.append(f"| {label} | {value} | {note} |")
    with open(os.path.join(build, "bench-serve.md"), "w") as f:
        f.write("\n".join(md) + "\n")


def http_get(port, path):
    conn = http.client.HTTPConnection("127.0.0.1", port)
    conn.request("GET", path)
    body = conn.getresponse().read()
    conn.close()
    return body


if __name__ == "__main__":
    main()
