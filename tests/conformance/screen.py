"""Screens as the suite compares them: rows of 80 cells and a cursor,
whatever build they come from; the terminal that renders the POSIX build's
output; and the side-by-side view of a disagreement.

A cell is the text it shows: one character, a character with the marks
that sit on it, or "" where the right half of a wide character stands. A
code page 437 code is the cell of its glyph."""

import unicodedata
from dataclasses import dataclass, field

ROWS, COLS = 25, 80

# The glyphs of the codes 0 to 31 and 127; the rest are as Python's cp437.
_LOW = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
        "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
GLYPHS = [_LOW[i] if i < 32 else "\u2302" if i == 127 else bytes([i]).decode("cp437")
          for i in range(256)]
BLANK = [" "] * COLS

# What a terminal must never be sent as itself: a format character that acts
# on what follows (the joiners, the zero-width space, word joiner, the
# invisible operators, the byte-order mark, soft hyphen and the emoji tags are
# harmless), a line or paragraph separator, a surrogate, an unassigned one.
_HARMLESS_FORMAT = {0x00AD, 0x200B, 0x200C, 0x200D, 0x2060, 0x2061, 0x2062, 0x2063, 0x2064, 0xFEFF}


def is_control(ch):
    cp = ord(ch)
    cat = unicodedata.category(ch)
    if cat == "Cf":
        return cp not in _HARMLESS_FORMAT and not 0xE0020 <= cp <= 0xE007F
    return cat in ("Cc", "Zl", "Zp", "Cs", "Cn")


def width(ch):
    """Columns a terminal gives ch, for the characters the cases send."""
    cp = ord(ch)
    if (unicodedata.category(ch) in ("Mn", "Me") or cp in (0x200C, 0x200D)
            or 0xFE00 <= cp <= 0xFE0F or 0xE0100 <= cp <= 0xE01EF):
        return 0
    return 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1


def text_cells(text):
    """The cells a text fills from the first column: codes below 32 and
    127 as their glyphs (so cp437 text of any codes is a row), a mark on the
    cell before it, a wide character in two."""
    out = []
    for ch in text:
        w = width(ch)
        if w == 0 and out:
            at = len(out) - 1 if out[-1] else len(out) - 2
            out[at] += ch
        else:
            out.append(GLYPHS[ord(ch)] if ord(ch) < 32 or ord(ch) == 127 else ch)
            out += [""] * (w - 1)
    return out


def row_cells(row):
    """A row given as text (see text_cells) or as bytes of code page 437
    codes (0 a blank), padded to 80 cells."""
    cells = [GLYPHS[b] if b else " " for b in row] if isinstance(row, bytes) else text_cells(row)
    return (cells + BLANK)[:COLS]


def unit_cells(text):
    """The cells of a row read back from wine's console: one a UTF-16 unit,
    so a character beyond U+FFFF (read back as one) fills two."""
    cells = []
    for ch in text:
        cells += [ch, ""] if ord(ch) > 0xFFFF else [ch]
    return (cells + BLANK)[:COLS]


@dataclass
class Outcome:
    """What one build did with one case."""
    code: int = None
    rows: list = None       # 25 (or the window's) rows of 80 cells
    cursor: tuple = None
    faults: list = field(default_factory=list)  # what went wrong beyond the result
    stdout: bytes = None
    # POSIX: the same output on a screen that wraps at once after the 80th
    # column, as the DOS screen does (see render).
    dos_rows: list = None
    dos_cursor: tuple = None


class Terminal:
    """An 80-column terminal for what PLYN writes on POSIX: UTF-8 text, CR,
    LF, BS and BEL. Anything else (an escape sequence, a control code, a
    bidirectional control) is a fault: no character of a file may reach the
    terminal as one. A wide character that does not fit in the row goes to
    the next. With wrap="deferred" the wrap after the 80th column waits for
    the next glyph, as xterm and the Linux console do; with wrap="at_once" it
    happens at once, as on the DOS screen."""

    def __init__(self, rows=ROWS, wrap="deferred"):
        self.height = rows
        self.wrap = wrap
        self.cells = [list(BLANK) for _ in range(rows)]
        self.row = self.col = 0
        self.wrapped = False   # at_once: the cursor came to column 0 by a wrap
        self.faults = []

    def _down(self):
        if self.row == self.height - 1:
            self.cells = self.cells[1:] + [list(BLANK)]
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
        elif is_control(ch):
            self.faults.append(f"control character {ch!r} written")
        elif width(ch) == 0:
            row, at = self.cells[self.row], max(self.col - 1, 0)
            if not row[at] and at:
                at -= 1
            row[at] += ch
            self.wrapped = wrapped
        else:
            w = width(ch)
            if self.col + w > COLS:
                self._down()
                self.col = 0
            self.cells[self.row][self.col:self.col + w] = [ch] + [""] * (w - 1)
            self.col += w
            if self.col == COLS and self.wrap == "at_once":
                self._down()
                self.col = 0
                self.wrapped = True

    def screen(self):
        return [list(r) for r in self.cells], (self.row, min(self.col, COLS - 1))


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
            rows = rows[1:] + [list(BLANK)]
            r -= 1
        cursor = (r, 0)
    return rows, cursor


def show(row):
    return "".join(row).rstrip()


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
