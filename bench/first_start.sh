#!/usr/bin/env python3
"""Times the first start of the real program: both index files missing, from
the start of the process in an 80 x 25 tmux window until the main menu is on
the screen; beside it GNU sort of the two key files one after the other.

    bench/first_start.sh PROGRAM DB_DIR [REPETITIONS]

DB_DIR holds CHST.DBF, CHTR.DBF and the key files chst-keys.txt and
chtr-keys.txt that vorelis-gen-db writes with --text. Each repetition erases
CHST.IND and CHTR.IND, starts PROGRAM in DB_DIR, polls the window every
millisecond for the menu's last line and, meanwhile, the process's private
(anonymous) resident memory (RssAnon of /proc/PID/status). The first start
only warms the caches. The baseline is `LC_ALL=C sort -o OUT chtr-keys.txt`
followed by the same for chst-keys.txt (GNU sort's default: parallel). The
built index files are kept and checked to be the same in every repetition.

Prints one line of JSON: the medians in seconds, the ratio, the highest
private memory in bytes, the CPU time of the program (from wait4) and the
SHA-256 of the index files.
"""

import hashlib
import json
import os
import subprocess
import sys
import time

MENU_LINE = "F7    E N D E"


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def anon_bytes(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("RssAnon:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def find_process(program):
    """The newest process whose command line is PROGRAM alone, or 0."""
    newest = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                if f.read().rstrip(b"\0") == program.encode():
                    newest = max(newest, int(entry))
        except OSError:
            pass
    return newest


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def sort_keys(db_dir, out_dir):
    env = dict(os.environ, LC_ALL="C")
    start = time.monotonic()
    for name in ("chtr-keys.txt", "chst-keys.txt"):
        subprocess.run(["sort", "-o", os.path.join(out_dir, name + ".sorted"),
                        os.path.join(db_dir, name)], env=env, check=True)
    return time.monotonic() - start


def first_start(program, db_dir, tmux):
    for name in ("CHST.IND", "CHTR.IND"):
        if os.path.exists(os.path.join(db_dir, name)):
            os.remove(os.path.join(db_dir, name))
    cpu_file = os.path.join(db_dir, "first-start-cpu.txt")
    if os.path.exists(cpu_file):
        os.remove(cpu_file)
    # The shell stays the pane's process and reports the program's CPU time.
    command = ("cd '%s' && /usr/bin/time -f '%%U %%S' -o '%s' '%s'"
               % (db_dir, cpu_file, program))
    start = time.monotonic()
    subprocess.run(tmux + ["new-window", "-t", "bench", "-n", "v", command], check=True)
    pid, peak = 0, 0
    while True:
        if not pid:
            pid = find_process(program)
        if pid:
            peak = max(peak, anon_bytes(pid))
        screen = subprocess.run(tmux + ["capture-pane", "-p", "-t", "bench:v"],
                                stdout=subprocess.PIPE).stdout.decode(errors="replace")
        if MENU_LINE in screen:
            break
        if time.monotonic() - start > 600:
            sys.exit("first_start: the program did not reach its menu:\n" + screen)
        time.sleep(0.001)
    wall = time.monotonic() - start
    if pid:
        peak = max(peak, anon_bytes(pid))
    subprocess.run(tmux + ["send-keys", "-t", "bench:v", "F7"], check=True)
    while subprocess.run(tmux + ["list-windows", "-t", "bench", "-F", "#W"],
                         stdout=subprocess.PIPE).stdout.decode().split().count("v"):
        time.sleep(0.01)
    cpu = 0.0
    try:
        cpu = sum(float(x) for x in open(cpu_file).read().split()[-2:])
    except (OSError, ValueError):
        pass
    sums = [digest(os.path.join(db_dir, n)) for n in ("CHST.IND", "CHTR.IND")]
    return wall, peak, cpu, sums


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    db_dir = os.path.abspath(sys.argv[2])
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    socket = "vorelis-first-start-%d" % os.getpid()
    tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
    walls, cpus, sorts, peak, sums = [], [], [], 0, None
    try:
        subprocess.run(tmux + ["new-session", "-d", "-s", "bench", "-x", "80", "-y", "25"],
                       check=True)
        for i in range(repetitions + 1):
            wall, p, cpu, s = first_start(program, db_dir, tmux)
            if sums is None:
                sums = s
            elif s != sums:
                sys.exit("first_start: the index files differ between two builds")
            sort = sort_keys(db_dir, db_dir)
            if i == 0:
                continue
            walls.append(wall)
            cpus.append(cpu)
            sorts.append(sort)
            peak = max(peak, p)
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        # The server's socket file, should it outlast the server.
        sockets = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), "tmux-%d" % os.getuid())
        if os.path.exists(os.path.join(sockets, socket)):
            os.remove(os.path.join(sockets, socket))
        for name in ("chtr-keys.txt.sorted", "chst-keys.txt.sorted", "first-start-cpu.txt"):
            if os.path.exists(os.path.join(db_dir, name)):
                os.remove(os.path.join(db_dir, name))
    result = {
        "first_start_s": median(walls),
        "first_start_cpu_s": median(cpus),
        "gnu_sort_s": median(sorts),
        "ratio": median(walls) / median(sorts),
        "peak_private_bytes": peak,
        "chst_ind_sha256": sums[0],
        "chtr_ind_sha256": sums[1],
        "repetitions": repetitions,
    }
    print(json.dumps(result))


if __name__ == "__main__":
    main()
