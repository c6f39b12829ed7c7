"""The real `vorelis serve` for the end-to-end scripts of the service.

scratch() gives a directory for the test, indexed_demo() the demo database
in it. Server(dir, *options) starts it on a free loopback port, waits for the line
that names its address (no sleeping), keeps its standard error in .log, and
stops it with a signal. query() runs the command-line query of the same
input; check() counts failed checks, finish() ends the script with them.
"""
import atexit
import http.client
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

BIN = os.environ["VORELIS_BIN"]
SOURCE = os.environ["VORELIS_SOURCE_DIR"]
PROGRAM = os.path.join(BIN, "vorelis")
IMPORT = os.path.join(BIN, "tools", "vorelis-import")
FAILURES = []


# Runs a command as a user other than root who may not write the test's
# files: root gives up its rights; an ordinary user is one already.
UNPRIVILEGED = [] if os.geteuid() != 0 else [
    "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--inh-caps=-all"]


# A check in a loop that keeps failing would fill the log: the first few are
# told, the rest only counted.
TOLD = 20


def check(what, expected, actual):
    if expected != actual:
        FAILURES.append(what)
        if len(FAILURES) <= TOLD:
            print(f"FAIL: {what}\n  expected: {expected!r}\n  actual:   {actual!r}",
                  file=sys.stderr)


def finish():
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed", file=sys.stderr)
        sys.exit(1)
    sys.exit(0)


def scratch(name):
    """A temporary directory (removed at the end) and empty settings in it."""
    work = tempfile.mkdtemp(prefix=f"vorelis-{name}.")
    os.chmod(work, 0o755)  # for the unprivileged user
    atexit.register(shutil.rmtree, work, True)
    config = os.path.join(work, "vorelis.conf")
    open(config, "w").close()
    return work, config


def environment(config):
    env = dict(os.environ)
    env.pop("TERM", None)
    env["VORELIS_CONFIG"] = config
    return env


def import_database(directory, substances, names):
    subprocess.run([IMPORT, "--quiet", "--dir", directory, substances, names], check=True,
                   stdout=subprocess.DEVNULL)


def demo_database(directory):
    import_database(directory, os.path.join(SOURCE, "demo", "substances.csv"),
                    os.path.join(SOURCE, "demo", "names.csv"))


def indexed_demo(config, directory):
    """The demo database in directory, its index files built by a query."""
    demo_database(directory)
    query(config, directory, "cas", "64-17-5")
    return directory


def query(config, directory, *arguments):
    """The query's output, standard error and status."""
    run = subprocess.run([PROGRAM, "-d", directory, *arguments], capture_output=True,
                         env=environment(config))
    return run.stdout, run.stderr.decode(), run.returncode


class Server:
    def __init__(self, config, directory, *options, listen="127.0.0.1:0", unprivileged=False):
        self.lines = []
        self.changed = threading.Condition()
        self.process = subprocess.Popen(
            (UNPRIVILEGED if unprivileged else []) +
            [PROGRAM, "-d", directory, "--listen", listen, *options, "serve"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=environment(config))
        threading.Thread(target=self._read, daemon=True).start()
        line = self.wait_for(lambda l: l is None or "listening on http://" in l)
        if line is None:
            raise RuntimeError("the server did not start:\n" + self.log())
        url = line.split("listening on http://", 1)[1].rstrip("/\n")
        self.host, _, port = url.rpartition(":")
        self.host = self.host.strip("[]")
        self.port = int(port)

    def _read(self):
        for raw in self.process.stderr:
            with self.changed:
                self.lines.append(raw.decode("utf-8", "replace"))
                self.changed.notify_all()
        with self.changed:
            self.lines.append(None)
            self.changed.notify_all()

    def wait_for(self, test, start=0, deadline=120):
        """The first line from `start` on that passes test; None at the end
        of the log, or when no such line came within deadline seconds (a
        state not reached, not a wait for a time)."""
        end = time.monotonic() + deadline
        with self.changed:
            at = start
            while True:
                while at < len(self.lines):
                    if test(self.lines[at]):
                        return self.lines[at]
                    if self.lines[at] is None:
                        return None
                    at += 1
                if time.monotonic() >= end:
                    return None
                self.changed.wait(1)

    def logged(self, path):
        """The log up to the line of the last request for path, once the
        server has written it: all it wrote before is read then."""
        with self.changed:
            start = len(self.lines)
        marker = f'"GET {path} HTTP/1.1"'
        self.get(path)
        self.wait_for(lambda l: l is None or marker in l, start)
        return self.log()

    def log(self):
        with self.changed:
            return "".join(l for l in self.lines if l is not None)

    def connection(self, timeout=60):
        return http.client.HTTPConnection(self.host, self.port, timeout=timeout)

    def get(self, path, method="GET", headers=None):
        """Status, headers (a dict, names in lower case) and body."""
        c = self.connection()
        c.request(method, path, headers=headers or {})
        r = c.getresponse()
        body = r.read()
        c.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, body

    def stop(self, sig=signal.SIGTERM):
        self.process.send_signal(sig)
        status = self.process.wait(timeout=120)
        self.wait_for(lambda l: l is None)
        return status
