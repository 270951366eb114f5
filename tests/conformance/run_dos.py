"""The DOS runner: PLYN.COM in DOSBox through the machinery of
tests/dos/dos_test.py (KEYFEED types one BIOS keystroke at each wait,
SCRDUMP reads video memory, LEVEL.BAT records the ERRORLEVEL), many cases
per DOSBox start, each in a folder of its own on drive C:."""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos"))
import dos_test  # noqa: E402
from screen import Outcome, row_cells  # noqa: E402
from table import write_files  # noqa: E402

CASES_PER_START = 250
SECONDS_PER_CASE = 1.0  # DOSBox's time limit grows with the cases it runs

_ALT_LETTER_SCAN = {c: s for c, s in zip(
    "QWERTYUIOPASDFGHJKLZXCVBNM",
    [0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20, 0x21, 0x22,
     0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32])}
# Scan codes of F1 to F12: plain, Shift, Ctrl, Alt.
_F_SCANS = {
    "": [0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86],
    "SHIFT": [0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x87, 0x88],
    "CTRL": [0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x89, 0x8A],
    "ALT": [0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x8B, 0x8C],
}
# The grey cursor block: plain and Ctrl come with E0h as their character,
# Alt with 0.
_CURSOR_SCANS = {  # plain, Ctrl, Alt
    "UP": (0x48, 0x8D, 0x98), "DOWN": (0x50, 0x91, 0xA0), "LEFT": (0x4B, 0x73, 0x9B),
    "RIGHT": (0x4D, 0x74, 0x9D), "HOME": (0x47, 0x77, 0x97), "END": (0x4F, 0x75, 0x9F),
    "PGUP": (0x49, 0x84, 0x99), "PGDN": (0x51, 0x76, 0xA1), "INS": (0x52, 0x92, 0xA2),
    "DEL": (0x53, 0x93, 0xA3),
}
_PLAIN = {"ENTER": 0x1C0D, "ESC": 0x011B, "TAB": 0x0F09, "SHIFT_TAB": 0x0F00,
          "BACKSPACE": 0x0E08, "SPACE": 0x3920, "CTRL_C": 0x2E03, "CTRL_BREAK": 0x0000}


def key_word(k):
    """The BIOS keystroke of an abstract key: scan code high, character low."""
    if len(k) == 1:
        return ord(k.encode("cp437"))
    if k in _PLAIN:
        return _PLAIN[k]
    mod, _, base = k.partition("_")
    if not base:
        mod, base = "", k
    if mod == "ALT" and base in _ALT_LETTER_SCAN:
        return _ALT_LETTER_SCAN[base] << 8
    if base.startswith("F") and base[1:].isdigit():
        return _F_SCANS[mod][int(base[1:]) - 1] << 8
    if base in _CURSOR_SCANS:
        plain, ctrl, alt = _CURSOR_SCANS[base]
        return {"": plain << 8 | 0xE0, "CTRL": ctrl << 8 | 0xE0, "ALT": alt << 8}[mod]
    raise KeyError(f"no BIOS keystroke for key {k}")


def _flat(steps):
    # KEYFEED hands out one keystroke per wait: the keys of a burst go to
    # the waits that follow, which the table allows only where no flush
    # lies between.
    return [key_word(k) for s in steps for k in (s if isinstance(s, tuple) else (s,))]


def dos_case(case, tag):
    return dos_test.Case(case.name, case.args.encode("cp437"), 0, keys=_flat(case.keys),
                         ahead=_flat(case.ahead), env=case.env, folder=tag)


def _chunk(cases, dos_dir, tags, results):
    work = tempfile.mkdtemp(prefix="plyn-conf-dos-")
    drive, out_dir = dos_test.prepare_drive(work, dos_dir)
    calls = [b"@ECHO OFF", b"PATH C:\\;Z:\\"]
    for case, tag in zip(cases, tags):
        folder = os.path.join(drive, tag)
        os.makedirs(folder)
        write_files(folder, case.files, lambda name: name.upper())
        with open(os.path.join(drive, f"{tag}.BAT"), "wb") as f:
            f.write(dos_test.batch_for(tag, dos_case(case, tag)))
        calls.append(f"CALL {tag}.BAT".encode())
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(calls) + b"\r\n")
    finished = dos_test.start_dosbox(work, drive, 30 + SECONDS_PER_CASE * len(cases))
    stopped = False
    for case, tag in zip(cases, tags):
        o = Outcome()
        o.code = dos_test.read_level(out_dir, tag)
        dump = dos_test.read_dump(out_dir, tag)
        if o.code is None or dump is None:
            o.faults.append("not run: DOSBox stopped before" if stopped else
                            "hang: no result, DOSBox " + ("ended" if finished else "timed out"))
            stopped = True
        else:
            _, _, o.cursor, screen, _ = dump
            o.rows = [row_cells(bytes(row)) for row in screen]
            seen = dos_test.read_keyfeed(out_dir, tag) or {}
            if seen.get("dry"):
                o.faults.append(f"waited for {seen['dry']} key(s) more than the script has")
            if seen.get("vec1b") == 0 or seen.get("vec23") == 0:
                o.faults.append("break vectors not restored")
        results[case.name] = o
    shutil.rmtree(work, ignore_errors=True)


def run(cases, dos_dir):
    """{case name: Outcome}; a case the DOS command line cannot hold is a fault."""
    results = {}
    runnable = []
    for c in cases:
        try:
            d = dos_case(c, "C00000")
            assert len(d.ahead) <= 16 and len(d.keys) <= 64, "too many keys for KEYFEED"
            dos_test.batch_for("C00000", d)
            runnable.append(c)
        except (UnicodeEncodeError, AssertionError, KeyError) as e:
            results[c.name] = Outcome(faults=[f"not expressible on DOS: {e}"])
    for at in range(0, len(runnable), CASES_PER_START):
        chunk = runnable[at:at + CASES_PER_START]
        _chunk(chunk, dos_dir, [f"C{at + i:05d}" for i in range(len(chunk))], results)
    return results
