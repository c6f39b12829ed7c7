#!/bin/bash
# The start of vorelis serve: wrong usage and an address that cannot be had
# end with status 2 and a message; IPv6 loopback works; a missing index in
# a directory the service may not write is refused at the start with the
# message of the screen program's halt and its status; names such as
# <script> and "><img onerror=...> come out as text in JSON and CSV, the
# answers marked as JSON or CSV that a browser must not take for HTML.
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import csv, io, os, socket, sys, urllib.parse
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *

work, config = scratch("serve_start")
db = indexed_demo(config, os.path.join(work, "db"))

def start(*arguments, prefix=()):
    run = subprocess.run([*prefix, PROGRAM, "-d", db, *arguments], capture_output=True,
                         env=environment(config), stdin=subprocess.DEVNULL, timeout=120)
    return run.returncode, run.stderr.decode()

for arguments, message in [
        (["serve", "x"], "serve takes no arguments"),
        (["--format=csv", "serve"], "--format, --fields, --no-header, --limit, --reduced and --fold belong to a query (cas, name or formula)"),
        (["--listen=127.0.0.1:0", "cas", "64-17-5"], "--listen, --allow-origin, --timeout and --max-connections belong to serve"),
        (["--listen=127.0.0.1:0"], "--listen, --allow-origin, --timeout and --max-connections belong to serve"),
        (["--listen=", "serve"], "the address to listen on is empty"),
        (["--timeout=0", "serve"], "the timeout must be a positive number of seconds, not '0'"),
        (["--max-connections=x", "serve"], "the connections must be a positive number, not 'x'"),
        (["--listen=localhost:8437", "serve"], "'localhost' is no IPv4 address (an IPv6 address is written in brackets: [::1])"),
        (["--listen=127.0.0.1:70000", "serve"], "the port of '127.0.0.1:70000' is not a number from 0 to 65535"),
        (["--listen=[::1]", "serve"], "the address '[::1]' names no port (ADDR:PORT)"),
        (["--listen=127.0.0.1", "serve"], "the address '127.0.0.1' names no port (ADDR:PORT)")]:
    status, err = start(*arguments)
    check(f"{arguments}: status 2", 2, status)
    check(f"{arguments}: message", f"vorelis: {message}", err.splitlines()[0] if err else "")

# An address in use.
taken = socket.socket()
taken.bind(("127.0.0.1", 0))
taken.listen()
status, err = start(f"--listen=127.0.0.1:{taken.getsockname()[1]}", "serve")
check("an address in use: status 2", 2, status)
check("an address in use: message", True, "cannot listen on 127.0.0.1:" in err and "Address already in use" in err)
taken.close()

# IPv6 loopback, where the machine has it.
try:
    probe = socket.socket(socket.AF_INET6)
    probe.bind(("::1", 0))
    probe.close()
    ipv6 = True
except OSError:
    ipv6 = False
    print("note: no IPv6 loopback here; [::1] is not tried", file=sys.stderr)
if ipv6:
    server = Server(config, db, listen="[::1]:0")
    check("IPv6: the address named", "::1", server.host)
    got, _, body = server.get("/api/cas/64-17-5")
    check("IPv6: answered", (200, query(config, db, "--format=json", "cas", "64-17-5")[0]), (got, body))
    check("IPv6: the log names the client", True, "\n::1 - - [" in "\n" + server.logged("/api"))
    check("IPv6: ends with 0", 0, server.stop())

# A missing index in a directory the service may not write: the screen's
# halt message and status.
ro = os.path.join(work, "readonly")
import_database(ro, os.path.join(SOURCE, "demo", "substances.csv"), os.path.join(SOURCE, "demo", "names.csv"))
query(config, ro, "cas", "64-17-5")
os.remove(os.path.join(ro, "CHTR.IND"))
before = sorted(os.listdir(ro))
os.chmod(ro, 0o755 if UNPRIVILEGED else 0o555)
run = subprocess.run([*UNPRIVILEGED, PROGRAM, "-d", ro, "--listen=127.0.0.1:0", "serve"],
                     capture_output=True, env=environment(config), stdin=subprocess.DEVNULL,
                     timeout=120)
_, halt, _ = query(config, ro, "cas", "64-17-5") if not UNPRIVILEGED else (None, None, None)
if UNPRIVILEGED:
    halt = subprocess.run([*UNPRIVILEGED, PROGRAM, "-d", ro, "cas", "64-17-5"], capture_output=True,
                          env=environment(config)).stderr.decode()
check("read-only, an index missing: the halt's status", 5, run.returncode)
check("read-only, an index missing: the halt's message", halt, run.stderr.decode())
check("read-only, an index missing: the message", True,
      "Die Indexdatei CHTR.IND fehlt, und das Verzeichnis" in halt and "Fehler Nr. 5" in halt)
check("read-only, an index missing: nothing left behind", before, sorted(os.listdir(ro)))
os.chmod(ro, 0o755)

# Hostile names stay text.
hostile = os.path.join(work, "hostile")
os.mkdir(hostile)
names = ["<script>alert(1)</script>", '"><img src=x onerror=alert(1)>', "a,b \"c\" \\d",
         "</script><svg onload=alert(1)>", "Ä&amp;Ö'\u00df"]
with open(os.path.join(hostile, "s.csv"), "w", encoding="utf-8", newline="") as f:
    w = csv.writer(f)
    w.writerow(["cas", "formula", "molar_mass", "melting_point", "boiling_point", "density",
                "vapour_pressure", "odour_threshold", "remark"])
    w.writerow(["64-17-5", "C2 H6 O", "46.07", "<b>", "", "", "", "", "<script>x</script>"])
with open(os.path.join(hostile, "n.csv"), "w", encoding="utf-8", newline="") as f:
    w = csv.writer(f)
    w.writerow(["cas", "name"])
    for n in names:
        w.writerow(["64-17-5", n])
import_database(hostile, os.path.join(hostile, "s.csv"), os.path.join(hostile, "n.csv"))
query(config, hostile, "cas", "64-17-5")
server = Server(config, hostile)
got, headers, body = server.get("/api/cas/64-17-5")
check("hostile names: JSON", (200, "application/json"), (got, headers["content-type"].split(";")[0]))
check("hostile names: nosniff", "nosniff", headers.get("x-content-type-options"))
record = json.loads(body)[0]
check("hostile names: as they were written, in JSON", sorted(names), sorted(record["names"]))
check("hostile remark in JSON", "<script>x</script>", record["remark"])
got, headers, body = server.get("/api/cas/64-17-5?format=csv")
rows = list(csv.DictReader(io.StringIO(body.decode())))
check("hostile names: as they were written, in CSV", sorted(names), sorted(rows[0]["names"].split("|")))
check("hostile names: CSV", "text/csv", headers["content-type"].split(";")[0])
for q in ["<script>", '"><img', "</script><svg"]:
    got, _, body = server.get("/api/name?q=" + urllib.parse.quote(q))
    found = json.loads(body)
    check(f"the fragment {q}: found, input as text", (200, q), (got, found[0]["input"]))
got, headers, body = server.get("/api/cas/" + urllib.parse.quote("<script>alert(1)</script>"))
check("a hostile CAS number: 400 as JSON", (400, "application/json"),
      (got, headers["content-type"].split(";")[0]))
check("a hostile CAS number: its text in the message", True,
      "<script>alert(1)</script>" in json.loads(body)["error"])
check("ends with 0", 0, server.stop())
finish()
EOF
