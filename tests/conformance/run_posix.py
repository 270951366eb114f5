"""The POSIX runner: plyn on a pseudo-terminal of 80 columns that is its
controlling terminal, keys typed as the bytes xterm sends, one key (or one
burst) each time plyn waits for one, the output rendered by screen.Terminal.
Without a terminal (Case.terminal False) plyn runs in a session of its own
with keys on standard input, and its standard output is the result."""

import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import time

from screen import Outcome, render
from table import write_files

CASE_TIMEOUT = 10.0  # seconds a case may take; longer is a hang

_FINAL_TILDE = {"F5": 15, "F6": 17, "F7": 18, "F8": 19, "F9": 20, "F10": 21, "F11": 23,
                "F12": 24, "INS": 2, "DEL": 3, "PGUP": 5, "PGDN": 6}
_FINAL_LETTER = {"F1": "P", "F2": "Q", "F3": "R", "F4": "S", "UP": "A", "DOWN": "B",
                 "RIGHT": "C", "LEFT": "D", "HOME": "H", "END": "F"}
_MODIFIER = {"SHIFT": 2, "ALT": 3, "CTRL": 5}
_PLAIN = {"ENTER": b"\r", "ESC": b"\x1b", "TAB": b"\t", "SHIFT_TAB": b"\x1b[Z",
          "BACKSPACE": b"\x7f", "SPACE": b" ", "CTRL_C": b"\x03"}


def key_bytes(k):
    """The bytes xterm sends for an abstract key."""
    if len(k) == 1:
        return k.encode("utf-8")
    if k in _PLAIN:
        return _PLAIN[k]
    if k.startswith("SS3_"):
        return b"\x1bO" + k[4:].encode()
    mod, _, base = k.partition("_")
    if mod == "ALT" and len(base) == 1:
        return b"\x1b" + base.lower().encode()
    if mod not in _MODIFIER:
        mod, base = None, k
    m = _MODIFIER.get(mod)
    if base in _FINAL_LETTER:
        final = _FINAL_LETTER[base]
        if m:
            return f"\x1b[1;{m}{final}".encode()
        return f"\x1bO{final}".encode() if base.startswith("F") else f"\x1b[{final}".encode()
    if base in _FINAL_TILDE:
        n = _FINAL_TILDE[base]
        return (f"\x1b[{n};{m}~" if m else f"\x1b[{n}~").encode()
    raise KeyError(f"no POSIX bytes for key {k}")


def step_bytes(step):
    return b"".join(key_bytes(k) for k in (step if isinstance(step, tuple) else (step,)))


def _syscall(pid):
    try:
        with open(f"/proc/{pid}/syscall") as f:
            return f.read().split()
    except OSError:
        return []


def _chars_read(pid):
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith("rchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return -1


_POLL, _PPOLL, _EPOLL_PWAIT = 7, 271, 281  # x86-64


def waits_for_key(pid):
    """In a poll for keys without a time limit: not a peek (0) and not the
    wait for the rest of an escape sequence (50 ms). On a terminal plyn
    waits in epoll_pwait, which tells a stop."""
    sc = _syscall(pid)
    if not sc or not sc[0].isdigit():
        return False
    nr = int(sc[0])
    if nr == _POLL:
        return int(sc[3], 16) not in (0, 50)
    if nr == _EPOLL_PWAIT:
        ms = int(sc[4], 16) & 0xFFFFFFFF
        return ms == 0xFFFFFFFF or ms > 50
    return nr == _PPOLL and sc[3] == "0x0"


def argv_of(args):
    # What a shell would hand over: the words, split at blanks and tabs
    # alone (str.split would split at NEL and no-break spaces too).
    return [w for w in args.replace("\t", " ").split(" ") if w]


def _env(case):
    env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")
    env.update(case.env)
    return env


def run_no_terminal(plyn, case, folder):
    o = Outcome()
    try:
        done = subprocess.run([plyn] + argv_of(case.args), input=case.stdin, capture_output=True,
                              cwd=folder, env=_env(case), timeout=CASE_TIMEOUT, start_new_session=True)
        o.code, o.stdout = done.returncode, done.stdout
    except subprocess.TimeoutExpired:
        o.faults.append("hang")
    return o


def run_terminal(plyn, case, folder):
    o = Outcome()
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", case.rows, 80, 0, 0))
    # Keys typed ahead stay in the queue, unechoed, as plyn starts.
    attrs = termios.tcgetattr(slave)
    attrs[3] &= ~(termios.ECHO | termios.ICANON | termios.ISIG)
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    before = termios.tcgetattr(slave)
    for k in case.ahead:
        os.write(master, step_bytes(k))

    def own_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen([plyn] + argv_of(case.args), stdin=slave, stdout=slave, stderr=slave,
                            cwd=folder, env=_env(case), preexec_fn=own_terminal)
    out = bytearray()
    deadline = time.monotonic() + CASE_TIMEOUT

    def pump(seconds):
        ready, _, _ = select.select([master], [], [], seconds)
        if ready:
            try:
                out.extend(os.read(master, 65536))
            except OSError:
                pass

    def wait_until(cond):
        while not cond():
            if proc.poll() is not None or time.monotonic() > deadline:
                return False
            pump(0.002)
        return True

    script = list(case.keys)
    dry = 0
    last_key_at = 0  # the output's length when the last key was typed
    while proc.poll() is None and time.monotonic() < deadline:
        if not wait_until(lambda: waits_for_key(proc.pid)):
            break
        # Everything written before the wait is in the terminal by now.
        while select.select([master], [], [], 0)[0]:
            pump(0)
        last_key_at = len(out)
        if not script and case.env.get("PLYN_TIMEOUT"):
            # The clock types the key, as the other builds' runners let it:
            # what it makes PLYN write, or its end, closes this wait.
            seen = len(out)
            wait_until(lambda: len(out) > seen)
            continue
        if script:
            data = step_bytes(script.pop(0))
        else:
            dry += 1  # as KEYFEED does: Ctrl-C, so a wrong case ends
            data = b"\x03"
            if dry > 5:
                break
        want = _chars_read(proc.pid) + len(data)
        os.write(master, data)
        wait_until(lambda: _chars_read(proc.pid) >= want)
    while proc.poll() is None and time.monotonic() < deadline:
        pump(0.005)
    if proc.poll() is None:
        proc.kill()
        o.faults.append("hang: killed after the time limit")
    proc.wait()
    for _ in range(3):
        pump(0.005)
    o.code = proc.returncode if proc.returncode >= 0 else 128 - proc.returncode
    if dry:
        o.faults.append(f"waited for {dry} key(s) more than the script has")
    after = termios.tcgetattr(slave)
    if after[:6] != before[:6]:
        o.faults.append("terminal modes not restored")
    os.close(slave)
    os.close(master)
    data = bytes(out)
    o.rows, o.cursor, faults = render(data, case.rows)
    o.faults += faults
    o.dos_rows, o.dos_cursor, _ = render(data, case.rows, "at_once", o.code, data[last_key_at:])
    return o


def run(cases, plyn):
    """{case name: Outcome} for the cases, one plyn each."""
    results = {}
    work = tempfile.mkdtemp(prefix="plyn-conf-posix-")
    try:
        for c in cases:
            folder = os.path.join(work, c.name)
            os.makedirs(folder)
            write_files(folder, c.files)
            results[c.name] = (run_terminal if c.terminal else run_no_terminal)(plyn, c, folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return results

