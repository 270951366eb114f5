#!/usr/bin/env python3
"""Pictures of PLYN's screens, made from the real programs: plyn on a
pseudo-terminal rendered by the terminal emulator pyte, PLYN.COM in DOSBox
read from its video memory, PLYN.EXE under wine read from its console
buffer. Each screen is taken while the program waits for a key and written
as an SVG of 80x25 cells, in the colours the program left.

    scripts/screens.py --write     makes docs/screens/*.svg anew
    scripts/screens.py --check     makes them in a folder of the build and
                                   compares them with docs/screens (a test)

The programs come from build/ unless --posix, --dos-dir and --win-dir say
otherwise. A build whose tools are missing (pyte, dosbox, wine) is left
out; with none left the check is skipped (77).
"""

import argparse
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

try:
    import pyte
except ImportError:
    # Debian's python3 has pyte (python3-pyte) where another python3 that
    # comes first on PATH may not.
    if (os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != "/usr/bin/python3"
            and not os.environ.get("PLYN_SCREENS_NO_REEXEC")):
        os.environ["PLYN_SCREENS_NO_REEXEC"] = "1"
        os.execv("/usr/bin/python3", ["/usr/bin/python3", os.path.abspath(__file__)] + sys.argv[1:])
    pyte = None

for sub in ("support", "conformance", "dos", "windows"):
    sys.path.insert(0, os.path.join(ROOT, "tests", sub))
import dos_test  # noqa: E402
import run_posix  # noqa: E402
import run_windows  # noqa: E402
import win_test  # noqa: E402
from plyn_screens import COLS, MORE, ROWS  # noqa: E402
from screen import GLYPHS  # noqa: E402

SKIP = 77
SHOT = "shot"  # a step: the screen as the program waits there

# The file paged, with CR LF line ends and the PC's box drawing.
README = "\r\n".join([
    "SETUP for the office PCs",
    "========================",
    "",
    "\u2554" + "\u2550" * 66 + "\u2557",
    "\u2551  Read this page by page. At the end SETUP asks whether to go on: " + "\u2551",
    "\u2551  Y installs the programs, N stops without changing a thing.      " + "\u2551",
    "\u255a" + "\u2550" * 66 + "\u255d",
    "",
    "What SETUP does",
    "",
    "  1. Copies the programs to C:\\OFFICE and the forms to C:\\FORMS.",
    "  2. Adds C:\\OFFICE to the PATH in AUTOEXEC.BAT (a copy of the old",
    "     file is kept as AUTOEXEC.OLD).",
    "  3. Asks for the printer port, LPT1 unless you type another.",
    "",
    "Before you start",
    "",
    "  - Close every other program and save your work.",
    "  - Have about 2 MB free on drive C:.",
    "  - Keep disk 2 at hand; SETUP asks for it when it needs it.",
    "",
    "If something goes wrong",
    "",
    "  SETUP stops at the first error and tells you what it was. Nothing",
    "  it copied is in use yet: run SETUP again once the cause is mended.",
    "  Your old AUTOEXEC.BAT is put back if SETUP stops after changing it.",
    "",
    "After SETUP",
    "",
    "  Restart the PC. The menu starts by itself; press F1 there for help.",
    "",
    "Questions go to the help desk, extension 4711.",
    "",
    "Install the programs now?",
]).encode("cp437") + b"\r\n"
LAST_LINE = "Install the programs now?"

# name, command tail, steps: keys (abstract names) and shots.
CASES = [
    ("prompt", '"Continue?" ny', [SHOT, "y"]),
    ("page", "readme.txt ny", [SHOT, "SPACE", "y"]),
    ("question", "readme.txt ny", ["SPACE", SHOT, "y"]),
]
# What each wait shows, for the runner that waits for a text first.
WAIT_TEXT = {"prompt": ["Continue?"], "page": [MORE, LAST_LINE], "question": [MORE, LAST_LINE]}

CELL_W, CELL_H, FONT_SIZE, BASELINE = 10, 20, 16, 15
FONT = "DejaVu Sans Mono, monospace"
# The PC's sixteen colours, as the DOS screen and the Windows console give
# them by attribute.
PC = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
# A terminal's default colours, and pyte's colour names.
TERMINAL_FG, TERMINAL_BG = "#d0d0d0", "#181818"
ANSI = {"black": 0, "red": 4, "green": 2, "brown": 6, "yellow": 6, "blue": 1, "magenta": 5,
        "cyan": 3, "white": 7, "brightblack": 8, "brightred": 12, "brightgreen": 10,
        "brightbrown": 14, "brightyellow": 14, "brightblue": 9, "brightmagenta": 13,
        "brightcyan": 11, "brightwhite": 15}


class Shot:
    """One screen: rows of cells (character, foreground, background, bold)
    and the cursor."""

    def __init__(self, cells, cursor):
        self.cells = cells
        self.cursor = cursor


def from_attributes(chars, attrs, cursor, blink):
    """A screen of PC attributes; with blink the top bit blinks instead of
    brightening the background."""
    cells = []
    for text, row in zip(chars, attrs):
        cells.append([(ch, PC[a & 15], PC[(a >> 4) & (7 if blink else 15)], False)
                      for ch, a in zip(text, row)])
    return Shot(cells, cursor)


# ---- POSIX: plyn on a pseudo-terminal, pyte renders ------------------------

def pyte_colour(name, default):
    if name == "default":
        return default
    if name in ANSI:
        return PC[ANSI[name]]
    return "#" + name.lower() if len(name) == 6 else default


def pyte_shot(data):
    screen = pyte.Screen(COLS, ROWS)
    pyte.ByteStream(screen).feed(data)
    cells = []
    for y in range(ROWS):
        row = []
        for x in range(COLS):
            c = screen.buffer[y][x]
            fg, bg = pyte_colour(c.fg, TERMINAL_FG), pyte_colour(c.bg, TERMINAL_BG)
            if c.reverse:
                fg, bg = bg, fg
            row.append((c.data or " ", fg, bg, c.bold))
        cells.append(row)
    return Shot(cells, (screen.cursor.y, screen.cursor.x))


def posix_shots(plyn, work):
    with open(os.path.join(work, "README.TXT"), "wb") as f:
        f.write(README)
    shots = {}
    for name, args, steps in CASES:
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        env = dict(os.environ, LC_ALL="C.UTF-8", TERM="xterm")
        env.pop("PLYN_TIMEOUT", None)
        proc = subprocess.Popen([plyn] + run_posix.argv_of(args), stdin=slave, stdout=slave,
                                stderr=slave, cwd=work, env=env, preexec_fn=own_terminal)
        out = bytearray()
        deadline = time.monotonic() + 20

        def pump(seconds):
            if select.select([master], [], [], seconds)[0]:
                try:
                    out.extend(os.read(master, 65536))
                except OSError:
                    pass

        script = list(steps)
        while script and proc.poll() is None and time.monotonic() < deadline:
            while (not run_posix.waits_for_key(proc.pid) and proc.poll() is None
                   and time.monotonic() < deadline):
                pump(0.002)
            while select.select([master], [], [], 0)[0]:
                pump(0)
            step = script.pop(0)
            if step == SHOT:
                shots[name] = pyte_shot(bytes(out))
                continue
            want = run_posix._chars_read(proc.pid) + 1
            os.write(master, run_posix.key_bytes(step))
            while run_posix._chars_read(proc.pid) < want and proc.poll() is None:
                pump(0.002)
        try:
            proc.wait(timeout=max(1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        os.close(slave)
        os.close(master)
        if name not in shots:
            raise RuntimeError(f"posix {name}: plyn never waited where the picture is taken")
    return shots


# ---- DOS: PLYN.COM in DOSBox, KEYFEED copies the screen at a wait ----------

DOS_SHOT = 0xFE00  # KEYFEED's script word for a copy of the screen


def dos_shots(dos_dir, work):
    drive, out_dir = dos_test.prepare_drive(work, dos_dir)
    with open(os.path.join(drive, "README.TXT"), "wb") as f:
        f.write(README)
    calls = [b"@ECHO OFF"]
    for i, (name, args, steps) in enumerate(CASES):
        tag = f"S{i:02d}"
        keys = [DOS_SHOT if s == SHOT else s for s in steps]
        case = dos_test.Case(name, args.encode("cp437"), 0, keys=keys)
        with open(os.path.join(drive, f"{tag}.BAT"), "wb") as f:
            f.write(dos_test.batch_for(tag, case) + f"KEYFEED /S C:\\OUT\\{tag}W.SCR\r\n".encode())
        calls.append(f"CALL {tag}.BAT".encode())
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(calls) + b"\r\n")
    if not dos_test.start_dosbox(work, drive):
        raise RuntimeError("DOSBox did not finish")
    shots = {}
    for i, (name, _, _) in enumerate(CASES):
        dump = dos_test.read_dump(out_dir, f"S{i:02d}W")
        if dump is None:
            raise RuntimeError(f"dos {name}: no copy of the screen at the wait")
        _, _, cursor, screen, attrs = dump
        chars = ["".join(GLYPHS[b] for b in row) for row in screen]
        shots[name] = from_attributes(chars, attrs, cursor, blink=True)
    return shots


# ---- Windows: PLYN.EXE under wine, the driver reads the console ------------

def windows_shots(win_dir, work):
    with open(os.path.join(work, "README.TXT"), "wb") as f:
        f.write(README)
    plyn = win_test.win_path(os.path.join(win_dir, "PLYN.EXE"))
    cases = []
    for name, args, steps in CASES:
        texts = list(WAIT_TEXT[name])
        wsteps = []
        for s in steps:
            if s == SHOT:
                wsteps.append(("wait", texts[0]))
                wsteps.append("shot")
            else:
                wsteps.append(("wait", texts.pop(0)))
                wsteps.append(("key", s))
        cases.append(win_test.Case(name, " " + args, 0, steps=wsteps))
    win_test.write_cases(cases, plyn, work)
    if not win_test.run_wine(win_test.win_path(os.path.join(win_dir, "WINTEST.EXE")), work,
                             run_windows._wine_env(win_dir), ROWS):
        raise RuntimeError("wine did not finish")
    results = win_test.read_results(work)
    shots = {}
    for name, _, _ in CASES:
        r = results.get(name, {})
        if "cells" not in r or r.get("fail"):
            raise RuntimeError(f"windows {name}: no screen at the wait {r.get('fail', [])}")
        chars = [c for c, _ in r["cells"]]
        attrs = [a for _, a in r["cells"]]
        shots[name] = from_attributes(chars, attrs, r["shotcursor"], blink=False)
    return shots


# ---- SVG -------------------------------------------------------------------

def runs(row):
    """(first column, text, foreground, bold) of each run of one colour; a
    blank joins the run before it, leading and trailing blanks are left out."""
    out = []
    for x, (ch, fg, _, bold) in enumerate(row):
        if ch == " ":
            if out and x == out[-1][0] + len(out[-1][1]):
                out[-1][1] += ch
            continue
        if out and x == out[-1][0] + len(out[-1][1]) and (out[-1][2], out[-1][3]) == (fg, bold):
            out[-1][1] += ch
        else:
            out.append([x, ch, fg, bold])
    return [(x, text.rstrip(), fg, bold) for x, text, fg, bold in out]


def svg(shot, title):
    width, height = COLS * CELL_W, ROWS * CELL_H
    backs = [bg for row in shot.cells for _, _, bg, _ in row]
    screen_bg = max(sorted(set(backs)), key=backs.count)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}">',
           f"<title>{escape(title)}</title>",
           f'<rect width="{width}" height="{height}" fill="{screen_bg}"/>']
    for y, row in enumerate(shot.cells):
        x = 0
        while x < COLS:
            bg = row[x][2]
            end = x
            while end < COLS and row[end][2] == bg:
                end += 1
            if bg != screen_bg:
                out.append(f'<rect x="{x * CELL_W}" y="{y * CELL_H}" width="{(end - x) * CELL_W}" '
                           f'height="{CELL_H}" fill="{bg}"/>')
            x = end
    out.append(f'<g font-family="{FONT}" font-size="{FONT_SIZE}" xml:space="preserve">')
    for y, row in enumerate(shot.cells):
        for x, text, fg, bold in runs(row):
            weight = ' font-weight="bold"' if bold else ""
            out.append(f'<text x="{x * CELL_W}" y="{y * CELL_H + BASELINE}" '
                       f'textLength="{len(text) * CELL_W}" lengthAdjust="spacing" '
                       f'fill="{fg}"{weight}>{escape(text)}</text>')
    out.append("</g>")
    cy, cx = shot.cursor
    if 0 <= cy < ROWS and 0 <= cx < COLS:
        out.append(f'<rect x="{cx * CELL_W}" y="{cy * CELL_H + CELL_H - 3}" width="{CELL_W}" '
                   f'height="2" fill="{shot.cells[cy][cx][1]}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


TITLES = {"posix": "plyn on a POSIX terminal", "dos": "PLYN.COM in DOS",
          "windows": "PLYN.EXE in a Windows console"}
WHAT = {"prompt": "the prompt", "page": "a page and its pause", "question": "the question after the last line"}


def available(args):
    """{build: function(work folder) giving its shots}, and why others are left out."""
    makers, left_out = {}, []
    if pyte is None:
        left_out.append("posix: pyte is missing (Debian package python3-pyte)")
    elif not os.path.exists(args.posix):
        left_out.append(f"posix: {args.posix} was not built")
    else:
        makers["posix"] = lambda work: posix_shots(os.path.abspath(args.posix), work)
    dos_dir = os.path.abspath(args.dos_dir)
    if shutil.which("dosbox") is None:
        left_out.append("dos: dosbox is missing")
    elif not all(os.path.exists(os.path.join(dos_dir, p)) for p in ("PLYN.COM", "KEYFEED.COM", "SCRDUMP.COM")):
        left_out.append(f"dos: PLYN.COM and its test helpers were not built in {dos_dir}")
    else:
        makers["dos"] = lambda work: dos_shots(dos_dir, work)
    win_dir = os.path.abspath(args.win_dir)
    if shutil.which("wine") is None:
        left_out.append("windows: wine is missing")
    elif not all(os.path.exists(os.path.join(win_dir, p)) for p in ("PLYN.EXE", "WINTEST.EXE")):
        left_out.append(f"windows: PLYN.EXE and WINTEST.EXE were not built in {win_dir}")
    elif not run_windows.ensure_prefix(win_dir):
        left_out.append("windows: no wine prefix could be made")
    else:
        makers["windows"] = lambda work: windows_shots(win_dir, work)
    return makers, left_out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true", help="rewrite docs/screens")
    mode.add_argument("--check", action="store_true", help="compare with docs/screens")
    ap.add_argument("--out", help="--check: where the new pictures go (default: a temporary folder)")
    ap.add_argument("--posix", default=os.path.join(ROOT, "build", "plyn"))
    ap.add_argument("--dos-dir", default=os.path.join(ROOT, "build", "dos"))
    ap.add_argument("--win-dir", default=os.path.join(ROOT, "build", "windows"))
    args = ap.parse_args()
    committed = os.path.join(ROOT, "docs", "screens")
    out = committed if args.write else (args.out or tempfile.mkdtemp(prefix="plyn-screens-"))
    os.makedirs(out, exist_ok=True)
    makers, left_out = available(args)
    for why in left_out:
        print(f"left out: {why}")
    if not makers:
        print("SKIPPED: no build can be pictured here")
        return SKIP
    stale = []
    for build, make in makers.items():
        work = tempfile.mkdtemp(prefix=f"plyn-screens-{build}-")
        try:
            shots = make(work)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        for name, _, _ in CASES:
            file = f"{build}-{name}.svg"
            text = svg(shots[name], f"{TITLES[build]}: {WHAT[name]}")
            with open(os.path.join(out, file), "w", encoding="utf-8", newline="\n") as f:
                f.write(text)
            if args.check:
                try:
                    with open(os.path.join(committed, file), encoding="utf-8") as f:
                        same = f.read() == text
                except OSError:
                    same = False
                print(f"{'ok  ' if same else 'STALE'} {file}")
                if not same:
                    stale.append(file)
            else:
                print(f"wrote docs/screens/{file}")
    if stale:
        print(f"\nThe programs now show other screens than docs/screens holds ({', '.join(stale)});"
              f" the new pictures are in {out}.\nIf the change is meant, update them from a build "
              "with all three programs:\n    scripts/screens.py --write\nand commit docs/screens.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
