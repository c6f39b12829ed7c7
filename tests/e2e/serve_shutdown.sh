#!/bin/bash
# SIGTERM and SIGINT end the service cleanly: no new connection is taken,
# the request in flight (an answer larger than the socket buffers can hold,
# to a client that reads it slowly) is answered to its last byte, an idle connection does not hold
# the end up, and the status is 0. A second signal ends it at once.
set -eu
exec /usr/bin/python3 - "$@" <<'EOF'
import os, signal, socket, sys, tempfile, time
sys.path.insert(0, os.path.join(os.environ["VORELIS_SOURCE_DIR"], "tests", "e2e", "lib"))
from serve import *

work, config = scratch("serve_shutdown")
db = os.path.join(work, "db")
# The answer must not fit into the buffers of the connection's sockets, or
# it would be in the kernel, not in flight: at most tcp_wmem's largest send
# buffer on the server's side, the client's receive buffer kept small. A
# name comes to some 120 bytes of the answer.
buffer = int(open("/proc/sys/net/ipv4/tcp_wmem").read().split()[2])
names = max(15000, 3 * buffer // 120)
subprocess.run([os.path.join(BIN, "tools", "vorelis-gen-db"), "--dir=" + db,
                f"--substances={names // 5}", f"--names={names}",
                "--input=" + os.path.join(SOURCE, "data", "pubchem-substances.tsv")],
               check=True, stdout=subprocess.DEVNULL)
PATH = "/api/name?q=a&format=text"
answer = query(config, db, "--format=text", "name", "a")[0]
check("the answer is larger than the buffers", True, len(answer) > 2 * buffer)

def slow_client(server):
    """A request whose answer the client has not read: still in flight."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
    s.connect((server.host, server.port))
    s.sendall(f"GET {PATH} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
    # Answered, that is: logged when the answer was handed over.
    server.wait_for(lambda l: l is None or f'"GET {PATH} HTTP/1.1" 200' in l)
    return s

def read_all(s):
    data = b""
    while True:
        part = s.recv(65536)
        if not part:
            return data
        data += part

for sig in [signal.SIGTERM, signal.SIGINT]:
    server = Server(config, db)
    idle = server.connection()
    idle.request("GET", "/api/info")
    idle.getresponse().read()  # kept open, idle
    s = slow_client(server)
    server.process.send_signal(sig)
    check(f"{sig.name}: says it ends", True,
          server.wait_for(lambda l: l is None or "ending once the requests begun are answered" in l)
          is not None)
    refused = False
    try:
        socket.create_connection((server.host, server.port), timeout=10).close()
    except ConnectionRefusedError:
        refused = True
    check(f"{sig.name}: no new connection", True, refused)
    check(f"{sig.name}: still running with the answer unread", None, server.process.poll())
    reply = read_all(s)
    head, _, body = reply.partition(b"\r\n\r\n")
    check(f"{sig.name}: the answer in flight complete", (len(answer), True),
          (len(body), body == answer))
    check(f"{sig.name}: status 0", 0, server.process.wait(timeout=120))
    server.wait_for(lambda l: l is None)
    check(f"{sig.name}: the last line", "vorelis serve: ended\n", server.lines[-2])

# A second signal: at once, the answer in flight cut short.
server = Server(config, db)
s = slow_client(server)
server.process.send_signal(signal.SIGTERM)
server.wait_for(lambda l: l is None or "ending once" in l)
server.process.send_signal(signal.SIGINT)
check("a second signal: status 0", 0, server.process.wait(timeout=120))
reply = read_all(s)
check("a second signal: the answer cut short", True, len(reply) < len(answer))
finish()
EOF
