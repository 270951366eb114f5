"""The Windows runner: PLYN.EXE under wine through the machinery of
tests/windows/win_test.py (WINTEST.EXE in wine's console on a
pseudo-terminal types key records, one key each time PLYN has settled into
its read, and reads the console buffer back), one wine start for all cases
of one window height, each case in a folder of its own."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import win_test  # noqa: E402
from screen import Outcome, unit_cells  # noqa: E402
from table import write_files  # noqa: E402

SHIFT, LCTRL, LALT, ENHANCED = win_test.SHIFT, win_test.LCTRL, win_test.LALT, win_test.ENHANCED
_F_VK = {f"F{i}": (0x6F + i, s) for i, s in enumerate(
    [0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58], start=1)}
_CURSOR_VK = {"UP": (0x26, 0x48), "DOWN": (0x28, 0x50), "LEFT": (0x25, 0x4B),
              "RIGHT": (0x27, 0x4D), "HOME": (0x24, 0x47), "END": (0x23, 0x4F),
              "PGUP": (0x21, 0x49), "PGDN": (0x22, 0x51), "INS": (0x2D, 0x52), "DEL": (0x2E, 0x53)}
_MODS = {"SHIFT": SHIFT, "CTRL": LCTRL, "ALT": LALT}
_PLAIN = {"ENTER": (0x0D, 0x1C, 13, 0), "ESC": (0x1B, 0x01, 27, 0), "TAB": (0x09, 0x0F, 9, 0),
          "SHIFT_TAB": (0x09, 0x0F, 9, SHIFT), "BACKSPACE": (0x08, 0x0E, 8, 0),
          "SPACE": (0x20, 0x39, 32, 0), "CTRL_C": (0x43, 0x2E, 3, LCTRL),
          "CTRL_BREAK": (0x03, 0x46, 0, LCTRL | ENHANCED)}


def key_record(k):
    """The console key record of an abstract key: virtual key, scan code,
    character, modifiers."""
    if len(k) == 1:
        # Characters beyond ASCII come with no virtual key, as from a
        # keyboard layout's own keys.
        return win_test.key_record(k) if k.isascii() else (0, 0, ord(k), 0)
    if k in _PLAIN:
        return _PLAIN[k]
    mod, _, base = k.partition("_")
    if mod not in _MODS:
        mod, base = None, k
    state = _MODS.get(mod, 0)
    if mod == "ALT" and len(base) == 1:
        return (ord(base), 0, ord(base.lower()), LALT)
    if base in _F_VK:
        vk, scan = _F_VK[base]
        return (vk, scan, 0, state)
    if base in _CURSOR_VK:
        vk, scan = _CURSOR_VK[base]
        return (vk, scan, 0, state | ENHANCED)
    raise KeyError(f"no key record for key {k}")


def key_records(step):
    """The records of a step: a character beyond U+FFFF comes as the two
    halves of its surrogate pair, as the console hands it on."""
    out = []
    for k in step if isinstance(step, tuple) else (step,):
        if len(k) == 1 and ord(k) > 0xFFFF:
            units = k.encode("utf-16-le")
            out += [(0, 0, int.from_bytes(units[i:i + 2], "little"), 0) for i in (0, 2)]
        else:
            out.append(key_record(k))
    return out


def _steps(case):
    steps = []
    for s in case.keys:
        first, *rest = key_records(s)
        steps.append(("key", first))
        steps += [("keynow", r) for r in rest]
    return steps


def _ahead(case):
    return [r for s in case.ahead for r in key_records(s)]


def _run_height(cases, win_dir, height, results):
    plyn = win_test.win_path(os.path.join(win_dir, "PLYN.EXE"))
    folder = tempfile.mkdtemp(prefix="conf-", dir=win_dir)
    wcases = []
    for i, c in enumerate(cases):
        sub = os.path.join(folder, f"c{i:05d}")
        os.makedirs(sub)
        write_files(sub, c.files)
        wcases.append(win_test.Case(f"c{i:05d}", " " + c.args if c.args else "", 0,
                                    steps=_steps(c), ahead=_ahead(c), cwd=win_test.win_path(sub),
                                    env=c.env))
    win_test.write_cases(wcases, plyn, folder)
    win_test.WINE_TIMEOUT = 60 + 2 * len(cases)
    finished = win_test.run_wine(win_test.win_path(os.path.join(win_dir, "WINTEST.EXE")), folder,
                                 _wine_env(win_dir), height)
    got = win_test.read_results(folder) if os.path.exists(os.path.join(folder, "results.txt")) else {}
    for c, w in zip(cases, wcases):
        r = got.get(w.name)
        o = Outcome()
        if r is None or "exit" not in r:
            o.faults.append("no result: wine " + ("ended" if finished else "timed out") +
                            "".join(f"; {f}" for f in (r or {}).get("fail", [])))
        else:
            o.code = r["exit"]
            o.rows = [unit_cells(row) for row in r["rows"]]
            o.cursor = r.get("cursor")
            o.faults += [{"hang": "hang: killed after the time limit"}.get(f, f) for f in r["fail"]]
            modes = r.get("modes", [])
            if len(modes) == 4 and (modes[0], modes[1]) != (modes[2], modes[3]):
                o.faults.append("console modes not restored")
        results[c.name] = o
    shutil.rmtree(folder, ignore_errors=True)


def _wine_env(win_dir):
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.join(win_dir, "wineprefix"),
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    return env


def ensure_prefix(win_dir):
    """The wine prefix the Windows tests make, made here when it is missing."""
    import subprocess
    env = _wine_env(win_dir)
    if os.path.isdir(env["WINEPREFIX"]):
        return True
    done = subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, timeout=300)
    return done.returncode == 0


def run(cases, win_dir):
    """{case name: Outcome}, one wine start per window height."""
    results = {}
    runnable = []
    for c in cases:
        try:
            [key_records(s) for s in c.keys + c.ahead]
            runnable.append(c)
        except KeyError as e:
            results[c.name] = Outcome(faults=[f"not expressible on Windows: {e}"])
    for height in sorted({c.rows for c in runnable}):
        _run_height([c for c in runnable if c.rows == height], win_dir, height, results)
    return results
