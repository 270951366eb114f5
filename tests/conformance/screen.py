"""Screens as the suite compares them: 25 rows of 80 code page 437 codes
and a cursor, whatever build they come from; the terminal that renders the
POSIX build's output; and the side-by-side view of a disagreement."""

from dataclasses import dataclass, field

ROWS, COLS = 25, 80

# The glyphs of the codes 0 to 31 and 127; the rest are as Python's cp437.
_LOW = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
        "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
GLYPHS = [_LOW[i] if i < 32 else "\u2302" if i == 127 else bytes([i]).decode("cp437")
          for i in range(256)]
CODE_OF = {g: i for i, g in enumerate(GLYPHS) if i != 0}
CODE_OF["\u00a0"] = 255


def code_row(text):
    """A row given as text (each character its code page 437 character, as
    Python's cp437 codec has them) or as bytes of codes, padded to 80."""
    row = text if isinstance(text, bytes) else text.encode("cp437")
    return row[:COLS].ljust(COLS)


def from_glyphs(text, faults):
    """Codes of a row read back as glyphs (the Windows console)."""
    out = bytearray()
    for ch in text:
        code = CODE_OF.get(ch)
        if code is None:
            faults.append(f"glyph {ch!r} (U+{ord(ch):04X}) has no code page 437 code")
            code = ord("?")
        out.append(code)
    return bytes(out)


@dataclass
class Outcome:
    """What one build did with one case."""
    code: int = None
    rows: list = None       # 25 (or the window's) rows of 80 codes
    cursor: tuple = None
    faults: list = field(default_factory=list)  # what went wrong beyond the result
    stdout: bytes = None
    # POSIX: the same output on a screen that wraps at once after the 80th
    # column, as the DOS screen does (see render).
    dos_rows: list = None
    dos_cursor: tuple = None


class Terminal:
    """An 80-column terminal for what PLYN writes on POSIX: UTF-8 glyphs of
    code page 437, CR, LF, BS and BEL. Anything else (an escape sequence, a
    control code) is a fault: no byte of a file may reach the terminal as
    one. With wrap="deferred" the wrap after the 80th column waits for the
    next glyph, as xterm and the Linux console do; with wrap="at_once" it
    happens at once, as on the DOS screen."""

    def __init__(self, rows=ROWS, wrap="deferred"):
        self.height = rows
        self.wrap = wrap
        self.cells = [bytearray(b" " * COLS) for _ in range(rows)]
        self.row = self.col = 0
        self.wrapped = False   # at_once: the cursor came to column 0 by a wrap
        self.faults = []

    def _down(self):
        if self.row == self.height - 1:
            self.cells = self.cells[1:] + [bytearray(b" " * COLS)]
        else:
            self.row += 1

    def feed(self, data):
        text = data.decode("utf-8", "replace")
        if "\ufffd" in text:
            self.faults.append("output is not valid UTF-8")
        for ch in text:
            self.put(ch)

    def put(self, ch):
        wrapped, self.wrapped = self.wrapped, False
        if ch == "\r":
            self.col = 0
        elif ch == "\n":
            self._down()
            self.col = min(self.col, COLS - 1)
        elif ch == "\b":
            self.col = max(min(self.col, COLS - 1) - 1, 0)
        elif ch == "\a":
            self.wrapped = wrapped
        elif ch in CODE_OF:
            if self.col == COLS:
                self._down()
                self.col = 0
            self.cells[self.row][self.col] = CODE_OF[ch]
            self.col += 1
            if self.col == COLS and self.wrap == "at_once":
                self._down()
                self.col = 0
                self.wrapped = True
        else:
            self.faults.append(f"control or unknown character {ch!r} written")

    def screen(self):
        return [bytes(r) for r in self.cells], (self.row, min(self.col, COLS - 1))


def render(data, rows=ROWS, wrap="deferred", code=None, after_last_key=None):
    """Rows, cursor and faults of what PLYN wrote. At once, in a run that
    ends in 99, a lone row end written after the last key (Ctrl-C at the
    question) right after a wrap is the one the POSIX build writes at exit
    for a row begun, which the DOS screen's wrap has ended already, so it
    moves nothing there."""
    term = Terminal(rows, wrap)
    tail = b""
    if wrap == "at_once" and code == 99 and after_last_key == b"\r\n":
        data, tail = data[:-2], data[-2:]
    term.feed(data)
    if tail and not term.wrapped:
        term.feed(tail)
    return (*term.screen(), term.faults)


def canonical(build, o):
    """The screen and cursor builds are compared by: the DOS wrap, and a row
    begun ended at exit (POSIX's departures, applied to the others)."""
    if build == "posix":
        return o.dos_rows, o.dos_cursor
    rows, cursor = o.rows, o.cursor
    if rows is not None and cursor is not None and cursor[1] != 0:
        r = cursor[0] + 1
        if r == len(rows):
            rows = rows[1:] + [b" " * COLS]
            r -= 1
        cursor = (r, 0)
    return rows, cursor


def show(row):
    return "".join(GLYPHS[b] for b in row).rstrip()


def side_by_side(named, first_bad=None, width=COLS):
    """Screens next to each other, each cut to width columns; first_bad
    marks a row."""
    names = list(named)
    height = max(len(named[n][0] or []) for n in names)
    out = ["    " + " | ".join(f"{n} {named[n][1]}".ljust(width) for n in names)]
    for i in range(height):
        cells = []
        for n in names:
            rows = named[n][0] or []
            cells.append(show(rows[i])[:width].ljust(width) if i < len(rows) else " " * width)
        mark = ">" if i == first_bad else " "
        out.append(f"{mark}{i:2} " + " | ".join(cells))
    return out
