#!/bin/bash
# Hostile requests each get a clean refusal, and the server goes on
# answering everyone else: huge headers (431), a huge target (414), a body
# (413), other methods (405), garbage for a request line, path traversal in
# every spelling (never a file), NUL and bytes that are not UTF-8 in the
# query string and the path (400), a slow client that sends a byte every so
# often (disconnected once its time is up), 10,000 connections opened and
# left (all held while others are answered, then closed by the server), and
# more connections than --max-connections (the oldest idle ones closed for
# the new).
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import os, resource, select, socket, sys, tempfile, time
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *

work, config = scratch("serve_hostile")
db = indexed_demo(config, os.path.join(work, "db"))
answer = query(config, db, "--format=json", "cas", "64-17-5")[0]
DEADLINE = 120  # seconds: a state not reached by then is a failure, not a wait

soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
server = Server(config, db, "--timeout=2")

def still_answers(what):
    got, _, body = server.get("/api/cas/64-17-5")
    check(what + ": others are still answered", (200, answer), (got, body))

def raw(data, read_all=True):
    """What the server sends back on one connection for the raw bytes."""
    s = socket.create_connection((server.host, server.port), timeout=DEADLINE)
    s.sendall(data)
    out = b""
    while True:
        try:
            part = s.recv(65536)
        except ConnectionResetError:
            break
        if not part:
            break
        out += part
        if not read_all and b"\r\n\r\n" in out:
            break
    s.close()
    return out

def status_of(reply):
    line = reply.split(b"\r\n", 1)[0].split()
    return int(line[1]) if len(line) > 1 and line[1].isdigit() else None

# Oversized: headers, target, body.
for what, headers in [("one header of 20 KB", {"X-Big": "a" * 20000}),
                      ("1,000 headers", {f"X-H{i}": "b" * 40 for i in range(1000)})]:
    request = b"GET /api/info HTTP/1.1\r\nHost: x\r\n" + b"".join(
        f"{k}: {v}\r\n".encode() for k, v in headers.items()) + b"\r\n"
    check(what + ": 431", 431, status_of(raw(request)))
    still_answers(what)
for length, status in [(5000, 414), (20000, 414)]:
    got, _, _ = server.get("/api/name?q=" + "a" * length)
    check(f"a target of {length} bytes", status, got)
check("a body with GET", 413,
      status_of(raw(b"GET /api/info HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello")))
check("a chunked body with GET", 413,
      status_of(raw(b"GET /api/info HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n")))
check("a huge body announced", 413,
      status_of(raw(b"GET /api/info HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n", False)))
for garbage in [b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\0" * 40 + b"\r\n\r\n",
                b"GARBAGE\r\n\r\n", b"GET\r\n\r\n", b"GET / HTTP/9.9\r\n\r\n", b"\r\n\r\n\r\n"]:
    reply = raw(garbage)
    check(f"garbage {garbage[:12]!r}: refused or ignored", True,
          reply == b"" or (status_of(reply) or 0) >= 400)
    still_answers(f"after garbage {garbage[:12]!r}")

# Path traversal: no spelling reaches a file.
for path in ["/../../../../etc/passwd", "/api/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd",
             "/api/%2E%2E/%2E%2E/etc/passwd", "//etc/passwd", "/api/cas/../../../etc/passwd",
             "/api/cas/..%2f..%2f..%2fetc%2fpasswd", "/api/formula/%2e%2e%2f%2e%2e%2fetc%2fpasswd",
             "/static/../../etc/passwd", "/api/cas/%c0%ae%c0%ae/etc/passwd", "/..\\..\\etc\\passwd",
             "/api/cas/64-17-5/../../../../etc/passwd", "/" + "../" * 50 + "etc/passwd",
             "/CHST.DBF", "/api/CHST.DBF", "/api/cas/../../CHST.DBF"]:
    reply = raw(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
    check(f"{path}: refused", True, status_of(reply) in (400, 404))
    check(f"{path}: no file in the answer", False, b"root:" in reply or b"\x03\x7b" in reply[:4])

# NUL and bytes that are not UTF-8: 400 with the reason.
for path, message in [("/api/name?q=eth%00anol", "the request holds a NUL character"),
                      ("/api/cas/64-17-5%00", "the request holds a NUL character"),
                      ("/api/name?q%00=x", "the request holds a NUL character"),
                      ("/api/name?q=%FF%FEeth", "the request holds text that is not UTF-8"),
                      ("/api/name?q=%C0%AE", "the request holds text that is not UTF-8"),
                      ("/api/name?q=%ED%A0%80", "the request holds text that is not UTF-8"),
                      ("/api/formula/C2%E9H6O", "the request holds text that is not UTF-8"),
                      ("/api/name?q=%", "a '%' in the request starts no escape (%XX)")]:
    got, _, body = server.get(path)
    check(f"{path}: 400", (400, message), (got, json.loads(body)["error"]))
reply = raw(b"GET /api/name?q=\xff\xfe HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
check("raw bytes that are not UTF-8 in the target", 400, status_of(reply))
reply = raw(b"GET /api/name?q=a\x00b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
check("a raw NUL in the target: refused", True, (status_of(reply) or 400) >= 400)
still_answers("after NUL and bytes that are not UTF-8")

# A slow client: a byte every so often keeps no connection for ever.
slow = socket.create_connection((server.host, server.port))
slow.sendall(b"GET /api/info HTTP/1.1\r\nHost: x\r\n")
started = time.monotonic()
closed = False
while not closed and time.monotonic() - started < DEADLINE:
    try:
        slow.sendall(b"X")
    except (BrokenPipeError, ConnectionResetError):
        closed = True
        break
    readable, _, _ = select.select([slow], [], [], 0.5)
    if readable:
        try:
            closed = slow.recv(100) == b""
        except ConnectionResetError:
            closed = True
    still_answers("while a slow client sends")
check("a slow client is disconnected", True, closed)
slow.close()

# 10,000 connections opened and left: held while others are answered, then
# closed by the server. Fewer only where the limit of open files is lower.
count = min(10000, hard - 300)
if count < 10000:
    print(f"note: {count} connections only: the hard limit of open files is {hard}",
          file=sys.stderr)
sockets = []
for i in range(count):
    s = socket.create_connection((server.host, server.port), timeout=DEADLINE)
    if i % 2:
        s.sendall(b"GET /api/info HTTP/1.1\r\nHost: x\r\n")  # headers never ended
    sockets.append(s)
still_answers(f"with {count} connections open")
poller = select.poll()
open_ones = {}
for s in sockets:
    poller.register(s, select.POLLIN)
    open_ones[s.fileno()] = s
started = time.monotonic()
while open_ones and time.monotonic() - started < DEADLINE:
    for fd, _ in poller.poll(1000):
        try:
            gone = open_ones[fd].recv(100) == b""
        except ConnectionResetError:
            gone = True
        if gone:
            poller.unregister(fd)
            del open_ones[fd]
check(f"the server closes the {count} connections left", 0, len(open_ones))
for s in sockets:
    s.close()
still_answers(f"after {count} connections")
check("ends with 0 after it all", 0, server.stop())

# More connections than allowed: the oldest idle ones make room.
server = Server(config, db, "--max-connections=50", "--timeout=60")
sockets = [socket.create_connection((server.host, server.port)) for _ in range(60)]
poller = select.poll()
for s in sockets:
    poller.register(s, select.POLLIN)
# The ten too many close the ten oldest, which the server shuts at once.
closed = set()
started = time.monotonic()
while len(closed) < 10 and time.monotonic() - started < DEADLINE:
    for fd, _ in poller.poll(1000):
        closed.add(fd)
        poller.unregister(fd)
check("the ten oldest of 60 connections closed", [s.fileno() for s in sockets[:10]],
      sorted(closed, key=lambda fd: [s.fileno() for s in sockets].index(fd)))
still_answers("with the connections at their limit")
for s in sockets:
    s.close()
check("ends with 0", 0, server.stop())
finish()
EOF
