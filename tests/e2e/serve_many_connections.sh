#!/bin/bash
# Many connections at once are all answered without delay: 256 keep-alive
# connections each send a request, all together, and every answer is read;
# twenty rounds of that on the same connections. A polling loop that took
# a full batch of ready connections as a sign of more to come waited for
# the next event with the whole connection timeout (here ten minutes)
# before it answered them, so the time each round may take is only a
# bound for failure, far below that timeout.
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import os, resource, socket, sys, time
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *

work, config = scratch("serve_many_connections")
db = indexed_demo(config, os.path.join(work, "db"))
CONNECTIONS, ROUNDS = 256, 20
BOUND = 60  # seconds for a round: not reached, it is a failure, not a wait

soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
server = Server(config, db, "--timeout=600")
request = f"GET /api/cas/64-17-5 HTTP/1.1\r\nHost: {server.host}\r\n\r\n".encode()
expected, _, _ = query(config, db, "--format=json", "cas", "64-17-5")


def answer(s, deadline):
    """The body of one answer on s (read by its Content-Length), or None."""
    data = b""
    while True:
        head, sep, rest = data.partition(b"\r\n\r\n")
        if sep:
            length = next((int(l.split(b":", 1)[1]) for l in head.split(b"\r\n")
                           if l.lower().startswith(b"content-length:")), None)
            if length is not None and len(rest) >= length:
                return head.split(b"\r\n", 1)[0], rest[:length]
        s.settimeout(max(0.001, deadline - time.monotonic()))
        try:
            part = s.recv(65536)
        except (socket.timeout, ConnectionError):
            return None
        if not part:
            return None
        data += part


sockets = [socket.create_connection((server.host, server.port), timeout=BOUND)
           for _ in range(CONNECTIONS)]
for round in range(ROUNDS):
    for s in sockets:
        s.sendall(request)
    deadline = time.monotonic() + BOUND
    answers = [answer(s, deadline) for s in sockets]
    missing = sum(a is None for a in answers)
    check(f"round {round + 1}: all {CONNECTIONS} connections answered", 0, missing)
    check(f"round {round + 1}: every answer the query's", [(b"HTTP/1.1 200 OK", expected)],
          sorted(set(a for a in answers if a)))
    if missing:
        break
for s in sockets:
    s.close()
check("the server ends cleanly", 0, server.stop())
finish()
EOF
