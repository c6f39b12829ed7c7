"""The figures of the real program, as a user sees them: build/vorelis in an
80 x 25 pseudo-terminal driven by this module, each figure beside what a user
would run instead (GNU sort, grep, SQLite) in the same run.

A Session starts the program on a pseudo-terminal and reads everything it
writes; a figure is the time from writing a key to the moment a text of the
screen it answers with has arrived. Meanwhile the session samples the
program's private memory (Anonymous of /proc/PID/smaps_rollup).
"""

import fcntl
import json
import os
import pty
import select
import sqlite3
import struct
import subprocess
import sys
import termios
import time

F1, F3, F7 = b"\x1bOP", b"\x1bOR", b"\x1b[18~"
MENU = b"E N D E"
FRAGMENT_FORM = b"Suchen nach Fragmenten"
LAST_FIELD = b"reduzierte Suche"
FORMULA_FORM = b"Summenformeln"
RESULT = b"Recherche"

# The generator plants these (7 substances with "5-Methyl-2-hexanon" among
# their names, 5 with the formula); nothing else matches them.
EXACT_FRAGMENT = b"methyl-2-hexanon"
REDUCED_FRAGMENT = b"methylhexanon"
FORMULA = b"C9 H9 Cl3 N2 O4 S"
# The opening animation of the progress window: 10 steps of 20 ms.
ANIMATION_S = 0.200

MIB = 1024 * 1024


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else None


def private_bytes(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            for line in f:
                if line.startswith("Anonymous:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def context_switches(pid):
    """Voluntary and involuntary switches of all the program's threads: each
    is one wake-up (or one preemption) of a thread."""
    total = 0
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return 0
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


class Session:
    """The program on a pseudo-terminal of 80 x 25 in db_dir."""

    def __init__(self, program, db_dir, argv=None):
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(db_dir)
                os.environ["TERM"] = "xterm-256color"
                os.environ.pop("COUNTRY", None)
                os.execv(program, argv or [program])
            finally:
                os._exit(127)
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid, self.fd = pid, fd
        self.output = b""
        self.peak_private = 0
        self.last_sample = 0.0

    def sample(self, now):
        if now - self.last_sample >= 0.002:
            self.peak_private = max(self.peak_private, private_bytes(self.pid))
            self.last_sample = now

    def read_some(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        now = time.monotonic()
        if r:
            try:
                data = os.read(self.fd, 1 << 16)
            except OSError:
                data = b""
            if not data:
                raise RuntimeError("the program ended:\n" + self.tail())
            self.output += data
        self.sample(now)
        return now, bool(r)

    def kill(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)

    def tail(self):
        return self.output[-2000:].decode("utf-8", "replace")

    def wait_for(self, text, limit=600.0):
        """Seconds (monotonic) at which text has arrived since the last
        send; the output so far is consumed."""
        start = time.monotonic()
        while True:
            at = self.output.find(text)
            if at >= 0:
                self.output = self.output[at + len(text):]
                return time.monotonic()
            now, _ = self.read_some(0.001)
            if now - start > limit:
                raise RuntimeError("no %r on the screen:\n%s" % (text, self.tail()))

    def first_output(self, limit=10.0):
        """Seconds at which the next bytes arrive."""
        start = time.monotonic()
        while not self.output:
            now, got = self.read_some(0.001)
            if got:
                return now
            if now - start > limit:
                raise RuntimeError("no answer on the screen")
        return time.monotonic()

    def send(self, keys):
        self.output = b""
        os.write(self.fd, keys)
        return time.monotonic()

    def quiet(self, seconds):
        """Reads (and forgets) what arrives for a while: the program idle."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.read_some(0.001)
        self.output = b""

    def close(self, in_form=False):
        try:
            if in_form:
                # Esc leaves a form for the menu, F7 ends the program there.
                self.send(b"\x1b")
                try:
                    self.wait_for(MENU, 2.0)
                except RuntimeError:
                    pass
            self.send(F7)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                done, _ = os.waitpid(self.pid, os.WNOHANG)
                if done:
                    break
                try:
                    self.read_some(0.01)
                except RuntimeError:
                    pass
            else:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
        finally:
            os.close(self.fd)


def timed_command(args, repetitions, env=None):
    """Median wall time of a command, output to a pipe that is read away."""
    times = []
    for _ in range(repetitions + 1):  # the first run warms the caches
        start = time.monotonic()
        subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                       check=False)
        times.append(time.monotonic() - start)
    return median(times[1:])


def dbf_records(path):
    """(record bytes, field offsets and widths) of a dBASE III file."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack("<I", data[4:8])[0]
    header, length = struct.unpack("<HH", data[8:12])
    fields, offset = [], 1
    for at in range(32, header - 1, 32):
        if data[at] == 0x0D:
            break
        width = data[at + 16]
        fields.append((offset, width))
        offset += width
    return data, header, length, count, fields


def prepare_baselines(db_dir):
    """Writes the formulas as a text file and a SQLite copy of both tables
    (once per database)."""
    formulas = os.path.join(db_dir, "chst-formulas.txt")
    sqlite_path = os.path.join(db_dir, "searches.sqlite")
    if os.path.exists(formulas) and os.path.exists(sqlite_path):
        return formulas, sqlite_path
    chst, ch_header, ch_length, ch_count, ch_fields = dbf_records(os.path.join(db_dir, "CHST.DBF"))
    chtr, ct_header, ct_length, ct_count, ct_fields = dbf_records(os.path.join(db_dir, "CHTR.DBF"))
    if os.path.exists(sqlite_path):
        os.remove(sqlite_path)
    db = sqlite3.connect(sqlite_path)
    db.execute("CREATE TABLE chst (cas TEXT, formula TEXT)")
    db.execute("CREATE TABLE chtr (cas TEXT, name TEXT)")

    def rows(data, header, length, count, fields):
        (o0, w0), (o1, w1) = fields[0], fields[1]
        for n in range(count):
            r = header + n * length
            yield (data[r + o0:r + o0 + w0].decode("cp437"),
                   data[r + o1:r + o1 + w1].decode("cp437").rstrip())

    chst_rows = list(rows(chst, ch_header, ch_length, ch_count, ch_fields))
    db.executemany("INSERT INTO chst VALUES (?, ?)", chst_rows)
    db.executemany("INSERT INTO chtr VALUES (?, ?)", rows(chtr, ct_header, ct_length, ct_count,
                                                           ct_fields))
    db.commit()
    db.close()
    with open(formulas, "w", encoding="latin-1") as f:
        for _, formula in chst_rows:
            f.write(formula + "\n")
    return formulas, sqlite_path


def fragment_search(session, fragment, last_key, repetitions):
    """From the key that starts the search to the result screen, less the
    opening animation; the session waits at the menu before and after."""
    times = []
    for _ in range(repetitions + 1):
        session.send(F1)
        session.wait_for(FRAGMENT_FORM)
        session.send(fragment + b"\r\r\r")
        session.wait_for(LAST_FIELD)
        session.quiet(0.1)
        start = session.send(last_key)
        times.append(session.wait_for(RESULT) - start - ANIMATION_S)
        session.send(F1)
        session.wait_for(MENU)
    return median(times[1:])


def formula_search(session, repetitions):
    times = []
    for _ in range(repetitions + 1):
        session.send(F3)
        session.wait_for(FORMULA_FORM)
        session.send(FORMULA)
        session.quiet(0.1)
        start = session.send(b"\r")
        times.append(session.wait_for(RESULT) - start)
        session.send(F1)
        session.wait_for(MENU)
    return median(times[1:])


def key_latency(session, repetitions):
    """In the fragment form, idle: a letter typed and taken back, each from
    the key to the first byte of the frame that answers it."""
    session.send(F1)
    session.wait_for(FRAGMENT_FORM)
    session.quiet(0.2)
    times = []
    for _ in range(repetitions):
        for key in (b"a", b"\x7f"):
            start = session.send(key)
            times.append(session.first_output() - start)
            session.quiet(0.1)
    return median(times)


def idle_wakeups(session, seconds):
    """Wake-ups per second of the program waiting in the fragment form (the
    session is there already after key_latency)."""
    session.quiet(0.5)
    before = context_switches(session.pid)
    session.quiet(seconds)
    after = context_switches(session.pid)
    return (after - before) / seconds


def start_to_menu(program, db_dir, repetitions, argv=None):
    times, peak = [], 0
    for _ in range(repetitions + 1):
        s = Session(program, db_dir, argv)
        try:
            times.append(s.wait_for(MENU) - s.started)
        finally:
            if argv:
                s.kill()
            else:
                s.close()
        peak = max(peak, s.peak_private)
    return median(times[1:]), peak


def first_start(source, program, db_dir, repetitions):
    out = subprocess.run([sys.executable, os.path.join(source, "bench", "first_start.sh"),
                          program, db_dir, str(repetitions)], stdout=subprocess.PIPE,
                         check=True).stdout.decode()
    return json.loads(out.strip().splitlines()[-1])


def measure(source, build, db_dir, repetitions, log):
    """Every figure on one database: {name: value} (seconds, bytes, counts)."""
    program = os.path.join(build, "vorelis")
    names = os.path.join(db_dir, "chtr-names.txt")
    formulas, sqlite_path = prepare_baselines(db_dir)
    c_locale = dict(os.environ, LC_ALL="C")
    f = {}
    log("  first start, both index files missing ...")
    fs = first_start(source, program, db_dir, repetitions)
    f["first_start"], f["sort"] = fs["first_start_s"], fs["gnu_sort_s"]
    f["first_start_private"] = fs["peak_private_bytes"]
    log("  start to the menu ...")
    f["start_menu"], start_private = start_to_menu(program, db_dir, repetitions)
    # What the pseudo-terminal, fork and exec alone take: a program that
    # prints the menu's last line and waits.
    f["start_echo"], _ = start_to_menu("/bin/sh", db_dir, repetitions,
                                       ["/bin/sh", "-c", "echo 'F7    E N D E'; read x"])

    log("  baselines ...")
    f["grep_exact"] = timed_command(["grep", "-c", "-i", "-F", EXACT_FRAGMENT, names],
                                    repetitions, c_locale)
    f["grep_reduced"] = timed_command(["grep", "-c", "-i", "-F", REDUCED_FRAGMENT, names],
                                      repetitions, c_locale)
    f["grep_formula"] = timed_command(["grep", "-c", "-x", "-F", FORMULA, formulas],
                                      repetitions, c_locale)
    like = "SELECT count(DISTINCT cas) FROM chtr WHERE name LIKE '%%%s%%'"
    f["sqlite_exact"] = timed_command(["sqlite3", sqlite_path, like % EXACT_FRAGMENT.decode()],
                                      repetitions)
    f["sqlite_reduced"] = timed_command(
        ["sqlite3", sqlite_path, like % REDUCED_FRAGMENT.decode()], repetitions)
    f["sqlite_formula"] = timed_command(
        ["sqlite3", sqlite_path,
         "SELECT cas FROM chst WHERE formula = '%s' ORDER BY cas" % FORMULA.decode()],
        repetitions)

    log("  searches, key latency and idle wake-ups in the terminal ...")
    s = Session(program, db_dir)
    try:
        s.wait_for(MENU)
        s.quiet(0.2)
        menu_before = context_switches(s.pid)
        s.quiet(3.0)
        f["wakeups_menu"] = (context_switches(s.pid) - menu_before) / 3.0
        f["fragment_exact"] = fragment_search(s, EXACT_FRAGMENT, b"\r", repetitions)
        f["fragment_reduced"] = fragment_search(s, REDUCED_FRAGMENT, b"N", repetitions)
        f["formula"] = formula_search(s, repetitions)
        f["key_latency"] = key_latency(s, max(repetitions, 10))
        f["wakeups_form"] = idle_wakeups(s, 5.0)
    finally:
        s.close(in_form=True)
    f["private"] = max(s.peak_private, start_private, f["first_start_private"])
    return f


# figure, program key, baselines (key, label), goal: ("ratio", x) to the first
# baseline, ("time", seconds), ("rate", per second) or ("memory", bytes).
FIGURES = [
    ("first start, both index files missing, to the menu", "first_start",
     [("sort", "GNU sort of both key files")], {"sorted": ("ratio", 1.0), "scattered": ("ratio", 1.5)}),
    ("fragment pass, exact (key to result screen − 200 ms)", "fragment_exact",
     [("grep_exact", "grep -c -i -F"), ("sqlite_exact", "SQLite LIKE")], ("ratio", 1.0)),
    ("fragment pass, reduced (key to result screen − 200 ms)", "fragment_reduced",
     [("grep_reduced", "grep -c -i -F"), ("sqlite_reduced", "SQLite LIKE")], ("ratio", 2.0)),
    ("formula pass (key to result screen)", "formula",
     [("grep_formula", "grep -c -x -F"), ("sqlite_formula", "SQLite =")], ("ratio", 2.0)),
    ("key to frame, idle (first byte of the answer)", "key_latency", [], ("time", 2e-3)),
    ("start to the menu, index files present", "start_menu",
     [("start_echo", "sh printing the line")], ("time", 10e-3)),
    ("wake-ups per second, waiting in the fragment form", "wakeups_form", [], ("rate", 20)),
    ("wake-ups per second, waiting in the main menu", "wakeups_menu", [], ("rate", 20)),
    ("private memory, highest sample of all runs", "private", [], ("memory", 64 * MIB)),
]


def show_time(seconds):
    if seconds is None:
        return "-"
    if abs(seconds) >= 1:
        return "%.3g s" % seconds
    if abs(seconds) >= 1e-3:
        return "%.3g ms" % (seconds * 1e3)
    return "%.3g µs" % (seconds * 1e6)


def show(kind, value):
    if kind == "memory":
        return "%.1f MiB" % (value / MIB)
    if kind == "rate":
        return "%.1f /s" % value
    return show_time(value)


def table(results, memory_goal=None, goal_factor=1.0, previous=None):
    """Markdown rows for {database label: figures}. goal_factor widens every
    ratio goal (the larger database keeps the ratios within that factor);
    previous: the figures of the run on 1,000,000 names in CAS order, whose
    ratios are shown beside."""
    header = ["figure", "database", "program", "baseline", "baseline time", "ratio", "goal"]
    rows = []
    for title, key, baselines, goal in FIGURES:
        for db, f in results.items():
            if key not in f:
                continue
            g = goal.get(db.split("-")[-1], goal.get("sorted")) if isinstance(goal, dict) else goal
            if memory_goal and g[0] == "memory":
                g = ("memory", memory_goal)
            kind = g[0] if g[0] in ("memory", "rate") else "time"
            value = f[key]
            first = True
            for bkey, label in baselines or [(None, "-")]:
                base = f.get(bkey) if bkey else None
                ratio = value / base if base else None
                goal_text = ""
                if first:
                    if g[0] == "ratio":
                        limit = g[1] * goal_factor
                        ok = ratio is not None and ratio <= limit
                        goal_text = "≤ %.2g× %s (%s)" % (limit, label, "met" if ok else "NOT met")
                    elif g[0] == "time":
                        goal_text = "≤ %s (%s)" % (show_time(g[1]), "met" if value <= g[1] else "NOT met")
                    elif g[0] == "rate":
                        goal_text = "≤ %g /s (%s)" % (g[1], "met" if value <= g[1] else "NOT met")
                    else:
                        goal_text = "≤ %s (%s)" % (show("memory", g[1]),
                                                   "met" if value <= g[1] else "NOT met")
                ratio_text = "%.2f×" % ratio if ratio else "-"
                if previous and ratio and previous.get(key) and previous.get(bkey):
                    ratio_text += " (1M: %.2f×)" % (previous[key] / previous[bkey])
                rows.append([title if first else "", db if first else "",
                             show(kind, value) if first else "", label,
                             show_time(base) if bkey else "-", ratio_text, goal_text])
                first = False
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]

    def line(r):
        return "| " + " | ".join(str(c).ljust(widths[i]) for i, c in enumerate(r)) + " |"

    return [line(header), "|" + "|".join("-" * (w + 2) for w in widths) + "|"] + [line(r) for r in rows]
