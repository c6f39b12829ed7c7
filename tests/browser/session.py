"""What the browser tests share: a database imported from CSV, `vorelis serve`
on a free loopback port, and Debian's Chromium driven by Selenium with the
network cut off except for the server.

Every wait is for a state (WebDriverWait on a condition, a line of the
server's output), never for a time."""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

BIN = os.environ.get("VORELIS_BIN", "build")
SOURCE = os.environ.get("VORELIS_SOURCE_DIR", ".")
# How long a state may take to come: only a bound for a fault, never waited
# out when things work.
LIMIT = 60


class Failures:
    """Checks that go on after a failure, counted; the test fails at the end."""

    def __init__(self):
        self.count = 0

    def check(self, ok, what):
        if not ok:
            self.count += 1
            print("FAIL: " + what, file=sys.stderr)
        return ok

    def equal(self, got, want, what):
        return self.check(got == want, "%s: %r, not %r" % (what, got, want))

    def finish(self):
        if self.count:
            print("%d failed" % self.count, file=sys.stderr)
            sys.exit(1)
        print("all checks passed")


def import_database(directory, substances, names):
    """Writes the CSV files and imports them with vorelis-import."""
    os.makedirs(directory, exist_ok=True)
    paths = []
    for name, text in (("substances.csv", substances), ("names.csv", names)):
        path = os.path.join(directory, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        paths.append(path)
    subprocess.run(
        [os.path.join(BIN, "tools", "vorelis-import"), "--quiet", "--dir", directory] + paths,
        check=True,
        stdout=subprocess.DEVNULL,
    )


def demo_csv():
    with open(os.path.join(SOURCE, "demo", "substances.csv"), encoding="utf-8") as f:
        substances = f.read()
    with open(os.path.join(SOURCE, "demo", "names.csv"), encoding="utf-8") as f:
        names = f.read()
    return substances, names


class Server:
    """vorelis serve on 127.0.0.1, port 0: it says where it listens."""

    def __init__(self, directory, settings):
        env = dict(os.environ, VORELIS_CONFIG=settings)
        self.process = subprocess.Popen(
            [os.path.join(BIN, "vorelis"), "-d", directory, "--listen", "127.0.0.1:0", "serve"],
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            env=env,
            text=True,
        )
        self.lines = []
        self.address = None
        self._changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        with self._changed:
            self._changed.wait_for(
                lambda: self.address or self.process.poll() is not None, timeout=LIMIT
            )
        if not self.address:
            raise RuntimeError("the server said no address:\n" + "".join(self.lines))
        self.base = "http://" + self.address

    def _read(self):
        for line in self.process.stdout:
            with self._changed:
                self.lines.append(line)
                m = re.search(r"listening on \S*?(127\.0\.0\.1:\d+)", line)
                if m and not self.address:
                    self.address = m.group(1)
                self._changed.notify_all()
        with self._changed:
            self._changed.notify_all()

    def get(self, path):
        """Status, headers and body of a GET, as a client other than the browser sees them."""
        try:
            with urllib.request.urlopen(self.base + path, timeout=LIMIT) as r:
                return r.status, r.headers, r.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Refuser:
    """A proxy that answers every request with 403 and notes what it was
    asked: where the browser's traffic goes when it is not for the server."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.requests = []
        self._changed = threading.Condition()
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            # Each connection alone: one opened ahead and left idle holds
            # up no other.
            threading.Thread(target=self._refuse, args=(conn,), daemon=True).start()

    def _refuse(self, conn):
        with conn:
            conn.settimeout(LIMIT)
            data = b""
            try:
                while b"\r\n" not in data:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    data += chunk
                if data:
                    conn.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n"
                                 b"Connection: close\r\n\r\n")
            except OSError:
                pass
        if data:
            with self._changed:
                self.requests.append(data.split(b"\r\n", 1)[0].decode("latin-1"))
                self._changed.notify_all()

    def wait_for(self, text):
        with self._changed:
            return self._changed.wait_for(
                lambda: any(text in r for r in self.requests), timeout=LIMIT
            )

    def close(self):
        self.sock.close()


def chromium_path():
    return shutil.which("chromium") or "/usr/bin/chromium"


def chromedriver_path():
    return shutil.which("chromedriver") or "/usr/bin/chromedriver"


class Browser:
    """Headless Chromium whose only way out is the server: names resolve to
    nothing but 127.0.0.1, and every connection but the server's goes to a
    proxy that refuses it (loopback included)."""

    def __init__(self, server_address, work):
        self.refuser = Refuser()
        self.profile = tempfile.mkdtemp(prefix="profile-", dir=work)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_path()
        for argument in [
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            # Nor the browser's own services: none of them is reached anyway.
            "--disable-features=NetworkTimeServiceQuerying,AutofillServerCommunication,"
            "OptimizationHints,Translate,MediaRouter,DialMediaRouteProvider,"
            "CertificateTransparencyComponentUpdater",
            "--no-pings",
            "--no-default-browser-check",
            "--disable-default-apps",
            "--disable-extensions",
            "--disable-domain-reliability",
            "--disable-client-side-phishing-detection",
            "--disable-search-engine-choice-screen",
            "--safebrowsing-disable-auto-update",
            "--user-data-dir=" + self.profile,
            "--window-size=1200,900",
            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
            "--proxy-server=http://127.0.0.1:%d" % self.refuser.port,
            "--proxy-bypass-list=<-loopback>;" + server_address,
        ]:
            options.add_argument(argument)
        # Chromium's sandbox does not start as root; nobody else needs it off.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        # The browser's own files stay in the work directory, whatever HOME is.
        env = dict(os.environ, XDG_CONFIG_HOME=self.profile, XDG_CACHE_HOME=self.profile)
        service = Service(chromedriver_path(), env=env)
        self.driver = webdriver.Chrome(service=service, options=options)
        self.driver.set_script_timeout(LIMIT)
        self.console = []
        self.requests = []

    def wait(self, condition, what):
        """Waits until condition(driver) holds, returning its value."""
        return WebDriverWait(self.driver, LIMIT).until(condition, what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def keys(self, *keys):
        """Keys to the element that has the focus: no mouse anywhere."""
        ActionChains(self.driver).send_keys(*keys).perform()

    def chord(self, modifier, key):
        """A key with a modifier held down (Shift+Tab, Ctrl+A)."""
        ActionChains(self.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def focused_id(self):
        return self.js("return document.activeElement && document.activeElement.id")

    def focus_visible(self):
        """Whether the focused element shows an outline."""
        return self.js(
            "const s = getComputedStyle(document.activeElement);"
            "return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2;"
        )

    def collect_logs(self):
        """The console's messages and the page's requests since the last call."""
        self.console += self.driver.get_log("browser")
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])

    def console_errors(self):
        self.collect_logs()
        return [m for m in self.console if m.get("level") == "SEVERE"]

    def axe(self, axe_source):
        """axe-core's violations of serious or critical impact on the page."""
        self.js(axe_source)
        result = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']})"
            ".then((r) => done(r.violations.map((v) => ({id: v.id, impact: v.impact,"
            " nodes: v.nodes.map((n) => n.target.join(' '))}))))"
            ".catch((e) => done([{id: 'axe failed: ' + e, impact: 'critical', nodes: []}]));"
        )
        return [v for v in result if v["impact"] in ("serious", "critical")]

    def quit(self):
        self.driver.quit()
        self.refuser.close()


def axe_source():
    path = os.path.join(BIN, "browser", "node_modules", "axe-core", "axe.min.js")
    with open(path, encoding="utf-8") as f:
        return f.read()


def settings_file(directory, text=""):
    path = os.path.join(directory, "vorelis.conf")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


__all__ = [
    "Browser",
    "Failures",
    "Keys",
    "LIMIT",
    "Server",
    "axe_source",
    "demo_csv",
    "import_database",
    "settings_file",
]
