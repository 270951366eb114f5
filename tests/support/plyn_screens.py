"""What PLYN shows, for the tests that read a whole screen back (DOSBox,
wine): the banner, the usage screen, the pause, and the rows of a paged
file."""

BANNER = [
    "PLYN key prompt and text pager.  Copyright (c) 2026 the PLYN developers.",
    "Version 1.35         Written and kept by the PLYN project",
    "",
]
USAGE = [
    'Syntax is:  PLYN [filename.ext | "Display String"]  KeyList  [/D] [/K] [/B]',
    "",
    "  Examples:   PLYN readme.txt ny    - Displays readme.txt and waits",
    "                                      for [N,n,Y,y] keypress.",
    "",
    '              PLYN "Continue?" ny   - Displays Continue? and waits',
    "                                      for [N,n,Y,y] keypress.",
    "",
    " The inclusion of the /D switch will display the key pressed.",
    " The inclusion of the /K switch will supress keystroke buffer flushes.",
    " The inclusion of the /B switch will cause a beep upon a bad keystroke",
    "",
    " ERRORLEVEL is set to 1..MaxKeys starting from left to right",
    " ERRORLEVEL is set to 99 on an error or Ctrl-C/Ctrl-Break",
]
MORE = "More... Press any key"
ROWS, COLS = 25, 80


def lines(n):
    return [f"Line {i:02d}" for i in range(1, n + 1)]


def crlf_file(rows):
    return "".join(r + "\r\n" for r in rows).encode("cp437")


def scrolled(out, rows=ROWS):
    """The last screen of everything written, and the cursor at the start
    of its last row."""
    screen = out[-rows:]
    return screen, (len(screen) - 1, 0)


def at_first_pause(page=24, rows=ROWS):
    """The screen of a long file at its first pause, and the cursor after
    the pause prompt."""
    screen = (BANNER + [""] + lines(page) + [MORE])[-rows:]
    return screen, (len(screen) - 1, len(MORE))


def paged(n, page=24):
    """All rows a file of n lines gives, pauses included, to the row after
    the final question."""
    out = BANNER + [""]
    for i, row in enumerate(lines(n), start=1):
        if i > 1 and (i - 1) % page == 0:
            out.append(MORE)
        out.append(row)
    return out + [""]
