#!/bin/bash
# A new database without a restart: while a client keeps asking, vorelis-import
# replaces the served database with another, again and again; every answer
# is the whole answer of one of the two databases (a substance's master
# data and names, the counts of /api/info, a name search, a formula search),
# never a mix, and once an import is done the next answers come from the
# new files. Where the service may not write the directory (run as root:
# the service runs as another user), a new database without its index files is not opened: the earlier
# one answers, the log says why, and the new one answers once its index
# files are built. A damaged database is answered with 503 and the halt's
# text until a good one is imported.
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import csv, os, stat, sys, tempfile, threading, time
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *

work, config = scratch("serve_reload")
DEADLINE = 120

# Database B: the demo's first 150 substances, ethanol with other master
# data and one more name.
demo = os.path.join(SOURCE, "demo")
with open(os.path.join(demo, "substances.csv"), newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f))
rows = rows[:151]
for r in rows:
    if r[0] == "64-17-5":
        r[2], r[8] = "46.1", "Zweite Datenbank"
with open(os.path.join(work, "b-substances.csv"), "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(rows)
kept = {r[0] for r in rows[1:]}
with open(os.path.join(demo, "names.csv"), newline="", encoding="utf-8") as f:
    names = [r for i, r in enumerate(csv.reader(f)) if i == 0 or r[0] in kept]
names.append(["64-17-5", "Zweitalkohol"])
with open(os.path.join(work, "b-names.csv"), "w", newline="", encoding="utf-8") as f:
    csv.writer(f).writerows(names)
sources = {"A": (os.path.join(demo, "substances.csv"), os.path.join(demo, "names.csv")),
           "B": (os.path.join(work, "b-substances.csv"), os.path.join(work, "b-names.csv"))}

ASKED = ["/api/cas/64-17-5", "/api/info", "/api/name?q=alk&format=csv",
         "/api/formula/C2H6O?format=text", "/api/name?q=e&format=jsonl"]

# Each database's answers, from a server of its own on a copy.
expected = {}
for name, (substances, names_csv) in sources.items():
    d = os.path.join(work, "ref-" + name)
    import_database(d, substances, names_csv)
    query(config, d, "cas", "64-17-5")
    ref = Server(config, d)
    expected[name] = {path: ref.get(path)[2] for path in ASKED}
    ref.stop()
for path in ASKED:
    check(f"{path}: the two databases answer differently", True,
          expected["A"][path] != expected["B"][path])

def whose(path, status, body):
    for name in expected:
        if status == 200 and expected[name][path] == body:
            return name
    return None

def run(served, writable):
    answers = []  # (database of the import last done, database answering)
    lock = threading.Condition()
    stop = threading.Event()
    server = Server(config, served, unprivileged=not writable)

    def client():
        c = server.connection()
        i = 0
        while not stop.is_set():
            path = ASKED[i % len(ASKED)]
            i += 1
            c.request("GET", path)
            r = c.getresponse()
            body = r.read()
            got = whose(path, r.status, body)
            if got is None:
                check(f"{path}: an answer of one database", "A or B", (r.status, body[:300]))
            with lock:
                answers.append(got)
                lock.notify_all()
        c.close()

    def answered_by(name, since):
        """Waits until an answer after the first `since` came from name."""
        end = time.monotonic() + DEADLINE
        with lock:
            while time.monotonic() < end:
                if name in answers[since:]:
                    return True
                lock.wait(1)
        return False

    thread = threading.Thread(target=client)
    thread.start()
    check("the first database answers", True, answered_by("A", 0))
    for round in range(8):
        new = "B" if round % 2 == 0 else "A"
        import_database(served, *sources[new])
        if not writable:
            with lock:
                seen = len(answers)
            # Until its index files are built, the earlier one answers.
            line = server.wait_for(lambda l: l is None or "index files are missing" in l)
            check("the log says why the new database waits", True, line is not None)
            with lock:
                while len(answers) < seen + 2 * len(ASKED):
                    lock.wait(1)
                check("the earlier database answers meanwhile", [], [a for a in answers[seen:] if a == new])
            query(config, served, "cas", "64-17-5")  # the index files, built by the maintainer
        with lock:
            since = len(answers)
        check(f"import {round + 1}: the new database answers", True, answered_by(new, since))
        # From then on only the new one: the earlier files are gone.
        with lock:
            after = answers.index(new, since)
            target = after + len(ASKED)
            while len(answers) < target + 1:
                lock.wait(1)
            check(f"import {round + 1}: only the new database after its first answer", [],
                  [a for a in answers[after:target] if a != new])
    stop.set()
    thread.join()
    check("ends with 0", 0, server.stop())

served = os.path.join(work, "served")
import_database(served, *sources["A"])
query(config, served, "cas", "64-17-5")
run(served, True)

# A database that cannot be used: 503 with the halt's text, the pages that
# need none still answered, and the next good database answers again.
server = Server(config, served)
damaged = os.path.join(served, ".damaged")
with open(damaged, "wb") as f:
    f.write(b"\x03not a data file at all" * 10)
os.rename(damaged, os.path.join(served, "CHST.DBF"))
for _ in range(2):  # refused again without a new try on the same files
    got, _, body = server.get("/api/cas/64-17-5")
    check("a damaged data file: 503", 503, got)
    check("a damaged data file: the halt's text", True,
          json.loads(body)["error"].startswith("Fehler Nr. "))
check("a damaged data file: the log names it once", 1,
      server.logged("/api").count("vorelis serve: Fehler Nr. "))
check("a damaged data file: /api still answers", 200, server.get("/api")[0])
import_database(served, *sources["A"])
got, _, body = server.get("/api/cas/64-17-5")
check("a good database again: answered", (200, expected["A"]["/api/cas/64-17-5"]), (got, body))
check("ends with 0", 0, server.stop())
# A directory the service may not write, while root imports into it: the
# service runs as another user. (Its owner could import only by opening the
# directory for the time, when the service could open it too.)
if UNPRIVILEGED:
    ro = os.path.join(work, "readonly")
    import_database(ro, *sources["A"])
    query(config, ro, "cas", "64-17-5")
    run(ro, False)
finish()
EOF
