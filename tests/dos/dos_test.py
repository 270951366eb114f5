#!/usr/bin/env python3
"""PLYN.COM as DOS users meet it, in DOSBox.

Every case is a batch file that clears the screen, hands KEYFEED the keys to
type, runs PLYN.COM (directly, or in a block of a chosen size through LAUNCH
or LOADFIX), records its ERRORLEVEL with an IF ERRORLEVEL ladder and has
SCRDUMP write the screen. The cases of one group run in one DOSBox start;
this script then compares exit codes, screen rows, the cursor and what
KEYFEED saw (keys left over, waits for keys with an empty script, the
bad-key tone's BIOS wait, the speaker, the break vectors), and what MEM
reports after the first case and after the last.

What DOSBox and these helpers cannot produce is left to reading the code:
PLYN's INT 23h handler, which lets a DOS call go on after a Ctrl-C (DOSBox's
DOS never calls INT 23h), the refusal of an 8086 or a 286 (DOSBox always
emulates a 386 or later), and the sound of the BIOS bell for BEL (DOSBox
runs without sound here; only the cursor staying put is checked).

    dos_test.py --dos-dir build/dos --group prompt
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from plyn_screens import BANNER, USAGE, crlf_file, lines, paged, scrolled  # noqa: E402

SKIP = 77
DOSBOX_TIMEOUT = 60

# Keystrokes as the BIOS gives them: scan code high, character code low.
KEYS = {
    "F1": 0x3B00,
    "F11": 0x8500,
    "F12": 0x8600,
    "UP": 0x4800,      # keypad cursor up
    "GREYUP": 0x48E0,  # the grey cursor up key
    "CTRLC": 0x2E03,
    "BRK": 0x0000,     # Ctrl-Break (KEYFEED calls INT 1Bh for it)
    "SPACE": 0x3920,
}

def hold(ticks):
    """A script word: ticks of the BIOS clock (18.2 a second) pass with no key."""
    return 0xFF00 | ticks


def clock_back(n):
    """A script word: the BIOS clock set back n*256 ticks, then the next word."""
    return 0xFD00 | n


# A script word: midnight, the clock's count falls to 0 as the BIOS wraps it
# (DOSBox's own clock counts on past a day).
MIDNIGHT = 0xFC00


TONE_US = 170000
SPEAKER_ON = 3


def key_word(k):
    if k in KEYS:
        return KEYS[k]
    if isinstance(k, int):
        return k
    assert len(k) == 1
    return ord(k.encode("cp437"))


@dataclass
class Case:
    name: str
    args: bytes                    # PLYN's command tail as the batch file has it
    code: int                      # expected ERRORLEVEL
    rows: list = None              # expected screen from the top; the rest blank
    cursor: tuple = None
    keys: list = field(default_factory=list)   # one per wait
    ahead: list = field(default_factory=list)  # typed before PLYN starts
    at_flush: list = field(default_factory=list)  # one typed before each flush
    at_tone: bool = False          # script keys also handed out during the tone
    no_env: bool = False           # PLYN starts without an environment
    launch: bytes = b""            # what starts PLYN: LAUNCH or LOADFIX and its size
    fail_read: int = 0             # the n-th DOS read fails
    fail_close: bool = False       # the DOS close fails
    files: dict = field(default_factory=dict)
    left: int = 0                  # script keys PLYN never asked for
    waits: int = 0                 # bad-key tones
    attr: int = 0x07               # screen colour before the run
    new_row: int = None            # a row scrolled in: all of it in PLYN's colour
    redirect: bool = False         # standard output to a file
    timeout: bytes = None          # PLYN_TIMEOUT's value for the run
    clock: int = None              # the clock set this many ticks before midnight
    env: dict = field(default_factory=dict)  # set for PLYN alone
    folder: str = None             # PLYN runs in this folder of C:


def front_cases(need):
    usage_rows = BANNER + USAGE
    return [
        Case("usage_no_words", b"", 99, usage_rows, (17, 0)),
        Case("usage_one_word", b"readme.txt", 99, usage_rows, (17, 0)),
        Case("invalid_switch", b"readme.txt yn /X", 99,
             BANNER + ["Invalid calling syntax!"], (3, 23)),
        Case("lone_slash_switch", b'"Go" yn /D /', 99,
             BANNER + ["Invalid calling syntax!"], (3, 23)),
        # Every word a switch: the file is /D (DOS reads it as \D) and the
        # key list is the program's own path, C:\PLYN.COM; P is its 4th key.
        Case("own_path_as_key_list", b"/D /K", 4, BANNER + ["", "hiP"], (5, 0),
             keys=["p"], files={"D": b"hi"}),
        Case("output_redirected", b'"Go?" yn', 1, BANNER + ["Go?"], (4, 0),
             keys=["y"], redirect=True),
        Case("tabs_separate_words", b'\t"Go?"\tyn\t/D', 2, BANNER + ["Go?N"], (4, 0),
             keys=["n"]),
        # Only the first 80 characters of the key list count: y is the 81st.
        Case("word_cut_at_80", b'"Go?" ' + b"a" * 80 + b"y /B", 1, BANNER + ["Go?"], (4, 0),
             keys=["y", "a"], waits=1),
        Case("colour_from_the_cursor", b'"Go?" yn /D', 1, BANNER + ["Go?Y"], (4, 0),
             keys=["y"], attr=0x9E),
        # Started without an environment there is no program path: with every
        # word a switch the key list is empty, and only Ctrl-C or Ctrl-Break
        # ends the wait (DOSBox always writes the path; KEYFEED takes the
        # environment away).
        Case("empty_key_list_ctrl_c", b"/D /B", 99, BANNER + ["", "hi"], (4, 2),
             keys=["y", "CTRLC"], waits=1, no_env=True),
        Case("empty_key_list_ctrl_break", b"/D /B", 99, BANNER + ["", "hi"], (4, 2),
             keys=["y", "BRK"], waits=1, no_env=True),
        # PLYN's block one paragraph short: refused before anything is
        # written; just big enough: it pages, beeps and asks. LAUNCH checks
        # the memory past the block.
        Case("block_one_paragraph_short", b"l25.txt y", 99, ["Not enough memory"], (1, 0),
             launch=f"LAUNCH {need - 1:04X}".encode(), files={"L25.TXT": crlf_file(lines(25))}),
        Case("block_just_enough", b"l25.txt y /B", 1, *scrolled(paged(25)),
             keys=["SPACE", "x", "y"], waits=1, launch=f"LAUNCH {need:04X}".encode()),
        # About 12 KB left; LOADFIX reports what it does and gives no exit code.
        Case("loadfix_small_block", b"l25.txt y", 0,
             ["620 kb allocated.", "Not enough memory", "620 kb freed."], (3, 0),
             launch=b"LOADFIX -620"),
    ]


def prompt_cases(_need):
    go = BANNER + ["Go?"]
    return [
        Case("bad_key_beeps", b'"Continue?" ny /B', 2, BANNER + ["Continue?"], (4, 0),
             keys=["x", "y"], waits=1),
        Case("bad_key_silent_without_b", b'"Continue?" ny', 2, BANNER + ["Continue?"], (4, 0),
             keys=["x", "y"]),
        Case("echo_upper_case", b'"Continue?" ny /D', 2, BANNER + ["Continue?Y"], (4, 0),
             keys=["y"]),
        Case("upper_case_key", b'"Continue?" ny', 1, BANNER + ["Continue?"], (4, 0),
             keys=["N"]),
        Case("words_joined", b'"Display   String" ny /D', 1,
             BANNER + ["Display StringN"], (4, 0), keys=["n"]),
        Case("type_ahead_flushed", b'"Go?" ny', 2, go, (4, 0), keys=["y"], ahead=["n"]),
        Case("type_ahead_kept_k", b'"Go?" ny /K', 1, go, (4, 0), keys=["y"], ahead=["n"],
             left=1),
        Case("type_ahead_in_order_k", b'"Go?" ny /K /B', 2, go, (4, 0), ahead=["x", "y"],
             waits=1),
        Case("ctrl_c_ends_99", b'"Go?" ny /D', 99, go, (3, 3), keys=["CTRLC"]),
        Case("ctrl_break_ends_99", b'"Go?" ny /D', 99, go, (3, 3), keys=["BRK"]),
        # A break typed ahead goes with the flush, mark and all.
        Case("ctrl_break_before_flush", b'"Go?" ny', 2, go, (4, 0), keys=["y"],
             at_flush=["BRK"]),
        # F1 gives 0 and then its scan code 59, the semicolon, across the flush.
        Case("f1_is_semicolon", b'"Go?" ;y /D', 1, BANNER + ["Go?;"], (4, 0), keys=["F1"]),
        Case("extended_zero_not_beeped", b'"Go?" y /B', 1, go, (4, 0), keys=["F1", "y"],
             waits=1),
        Case("grey_cursor_key", b'"Go?" h', 1, go, (4, 0), keys=["GREYUP"]),
        Case("keypad_cursor_key", b'"Go?" h', 1, go, (4, 0), keys=["UP"]),
        Case("f11", b'"Go?" \x85\x86', 1, go, (4, 0), keys=["F11"]),
        Case("f12", b'"Go?" \x85\x86', 2, go, (4, 0), keys=["F12"]),
        # Character E0h (alpha) with no scan code is a key of its own.
        Case("alpha_is_not_grey", b'"Go?" \xe0', 1, go, (4, 0), keys=[0x00E0]),
        Case("codes_above_127_not_upper_cased", b'"Go?" \x84 /B', 1, go, (4, 0),
             keys=[0x008E, 0x0084], waits=1),
        Case("lone_quote_empty_prompt", b'" y', 1, BANNER + [""], (4, 0), keys=["y"]),
        Case("two_quotes_empty_prompt", b'"" y', 1, BANNER + [""], (4, 0), keys=["y"]),
        # The flush comes before the tone: y, typed while it sounds, answers.
        Case("key_during_tone_kept", b'"Go?" ny /B', 2, go, (4, 0), keys=["x", "y"],
             waits=1, at_tone=True),
        Case("unclosed_quote", b'"Continue? ny', 2, BANNER + ["Continue? n"], (4, 0),
             keys=["y"]),
        Case("slash_as_key", b'"Go?" y/n', 2, go, (4, 0), keys=["/"]),
        Case("first_occurrence", b'"Go?" YNY', 1, go, (4, 0), keys=["y"]),
    ]


def pager_cases(_need):
    long_rows, long_cursor = scrolled(paged(49))
    return [
        Case("one_line_echo", b"hello.txt y /D", 1, BANNER + ["", "helloY"], (5, 0),
             keys=["y"], files={"hello.txt": b"hello"}),
        Case("empty_file", b"empty.txt yn", 2, BANNER + [""], (4, 0), keys=["n"],
             files={"EMPTY.TXT": b""}),
        Case("lines_24_no_pause", b"l24.txt y", 1, *scrolled(paged(24)), keys=["y"],
             files={"L24.TXT": crlf_file(lines(24))}),
        Case("lines_25_one_pause", b"l25.txt y", 1, *scrolled(paged(25)),
             keys=["SPACE", "y"], files={"L25.TXT": crlf_file(lines(25))}),
        Case("lines_49_two_pauses", b"l49.txt y", 1, long_rows, long_cursor,
             keys=["SPACE", "n", "y"], files={"L49.TXT": crlf_file(lines(49))}),
        # Ctrl-C and Ctrl-Break at a pause go on paging.
        Case("break_keys_at_pause", b"l49.txt y", 1, long_rows, long_cursor,
             keys=["CTRLC", "BRK", "y"]),
        # A break typed ahead of a pause goes with its flush.
        Case("ctrl_break_before_pause", b"l25.txt y", 1, *scrolled(paged(25)),
             keys=["SPACE", "y"], at_flush=["BRK"]),
        # With /K too both flushes of a pause happen: neither y typed before
        # them answers the pause or the final question.
        Case("pause_flushes_with_k", b"l25.txt yn /K", 2, *scrolled(paged(25)),
             keys=["SPACE", "n"], at_flush=["y", "y"]),
        # F1 at the pause leaves its scan code (;) for the final question,
        # or for the next pause, which it answers.
        Case("extended_key_at_pause", b"l25.txt ;y", 1, *scrolled(paged(25)), keys=["F1"]),
        Case("extended_key_answers_next_pause", b"l49.txt y", 1, long_rows, long_cursor,
             keys=["F1", "y"]),
        # With /K keys typed ahead reach the final question of a short file;
        # Ctrl-C and Ctrl-Break typed ahead end it.
        Case("type_ahead_reaches_question_k", b"hello.txt yn /K", 2, BANNER + ["", "hello"],
             (5, 0), ahead=["n"]),
        Case("ctrl_c_typed_ahead_k", b"hello.txt y /K", 99, BANNER + ["", "hello"], (4, 5),
             ahead=["CTRLC"]),
        Case("ctrl_break_typed_ahead_k", b"hello.txt y /K", 99, BANNER + ["", "hello"],
             (4, 5), ahead=["BRK"]),
        # At the final question they end the program on the last line's row.
        Case("ctrl_c_at_question", b"hello.txt y", 99, BANNER + ["", "hello"], (4, 5),
             keys=["CTRLC"]),
        Case("ctrl_break_at_question", b"hello.txt y", 99, BANNER + ["", "hello"], (4, 5),
             keys=["BRK"]),
        Case("scrolled_rows_colour", b"l25.txt y", 1, *scrolled(paged(25)),
             keys=["SPACE", "y"], attr=0x9E, new_row=24),
        Case("missing_file", b"nofile.txt yn", 99,
             BANNER + ["Error reading NOFILE.TXT Program abort..."], (4, 0)),
        Case("cr_only_lines", b"cr.txt y", 1, BANNER + ["", "a", "b", "c"], (7, 0),
             keys=["y"], files={"CR.TXT": b"a\rb\rc"}),
        Case("sub_ends_file", b"sub.txt y", 1, BANNER + ["", "one", "two"], (6, 0),
             keys=["y"], files={"SUB.TXT": b"one\r\ntwo\x1a\r\nthree\r\n"}),
        # A SUB ends the file inside the skipped rest of a long line too, and
        # right after a CR.
        Case("sub_in_skipped_tail", b"subtail.txt y", 1, BANNER + ["", "A" * 80], (6, 0),
             keys=["y"], files={"SUBTAIL.TXT": b"A" * 85 + b"\x1ahidden\r\nmore\r\n"}),
        Case("sub_right_after_cr", b"crsub.txt y", 1, BANNER + ["", "one"], (5, 0),
             keys=["y"], files={"CRSUB.TXT": b"one\r\x1a\r\ntwo\r\n"}),
        # LF alone is part of the line and moves the cursor straight down.
        Case("lf_only_lines", b"lf.txt y", 1, BANNER + ["", "ab", "  cd", "    ef"], (7, 0),
             keys=["y"], files={"LF.TXT": b"ab\ncd\nef"}),
        # 100 characters show 80; an 80-character row wraps the cursor.
        Case("long_lines_cut_and_wrap", b"wide.txt y", 1,
             BANNER + ["", "A" * 80, "", "C" * 80, "", "end"], (9, 0), keys=["y"],
             files={"WIDE.TXT": crlf_file(["A" * 80 + "B" * 20, "C" * 80, "end"])}),
        Case("line_longer_than_64k", b"huge.txt y", 1, BANNER + ["", "x" * 80, "", "end"],
             (7, 0), keys=["y"], files={"HUGE.TXT": b"x" * 70000 + b"\r\nend\r\n"}),
        # Failed DOS calls: a failed end-of-file test and close report their
        # own error numbers, a failed line read the read error.
        Case("read_fails_at_end_test", b"l24.txt y", 100,
             BANNER + ["Runtime error 100 at AtEnd."], (4, 0), fail_read=1),
        Case("read_fails_in_a_line", b"big.txt y", 99,
             BANNER + ["", "Error reading BIG.TXT Program abort..."], (5, 0), fail_read=2,
             files={"BIG.TXT": b"x" * 60000 + b"\r\nend\r\n"}),
        Case("close_fails", b"hello.txt y", 101,
             BANNER + ["", "helloRuntime error 101 at CloseText."], (5, 0), fail_close=True),
        # Control codes show as glyphs; BS (never past column 1) and BEL act.
        Case("control_codes", b"ctl.txt y", 1,
             BANNER + ["", b"\x01\x09\x1b\x7f\xdb", "AC", "X", "ab"], (8, 0), keys=["y"],
             files={"CTL.TXT": b"\x01\x09\x1b\x7f\xdb\r\nAB\x08C\r\n\x08\x08X\r\na\x07b\r\n"}),
    ]


def timeout_cases(_need):
    # PLYN_TIMEOUT=1: the clock types its key after 19 ticks. Holds in the
    # script put a key in the middle of a later wait.
    go = BANNER + ["Go?"]
    return [
        Case("timeout_listed_key", b'"Go?" ny /D', 2, BANNER + ["Go?Y"], (4, 0), timeout=b"1,y"),
        Case("timeout_unlisted_then_typed", b'"Go?" ny /B', 1, go, (4, 0),
             keys=[hold(30), "n"], waits=1, timeout=b"1,x"),
        Case("timeout_unlisted_typed_again", b'"Go?" ny /B', 2, go, (4, 0),
             keys=[hold(52), "y"], waits=2, timeout=b"1,x"),
        Case("timeout_without_key_is_ctrl_c", b'"Go?" ny', 99, go, (3, 3), timeout=b"1"),
        Case("timeout_at_pause_and_question", b"l25.txt y", 1, *scrolled(paged(25)),
             timeout=b"1,y", files={"L25.TXT": crlf_file(lines(25))}),
        Case("key_typed_before_timeout", b'"Go?" ny', 1, go, (4, 0), keys=["n"],
             timeout=b"1,y"),
        # The clock set back while PLYN waits gives it no time: the key typed
        # 10 ticks later answers before the clock's x (no tone), and the wait
        # still ends when its time is up.
        Case("timeout_clock_set_back", b'"Go?" ny /B', 1, go, (4, 0),
             keys=[clock_back(0x40), hold(10), "n"], clock=0x8000, timeout=b"1,x"),
        Case("timeout_runs_out_after_clock_set_back", b'"Go?" ny /D', 2, BANNER + ["Go?Y"],
             (4, 0), keys=[clock_back(0x40)], clock=0x8000, timeout=b"1,y"),
        # Midnight at the start of the wait, the clock 2 or 16 ticks before
        # it: the fall to 0 counts as those ticks, so n, typed 10 ticks
        # later, answers before the clock's x or comes after it (one tone).
        Case("timeout_across_midnight", b'"Go?" ny /B', 1, go, (4, 0),
             keys=[MIDNIGHT, hold(10), "n"], clock=2, timeout=b"1,x"),
        Case("timeout_across_midnight_counts", b'"Go?" ny /B', 1, go, (4, 0),
             keys=[MIDNIGHT, hold(10), "n"], clock=16, waits=1, timeout=b"1,x"),
        Case("timeout_bad_value", b'"Go?" ny', 99, [TIMEOUT_REFUSED], (1, 0), timeout=b"5,ab"),
        # No key list holds a code of 32 or less. DOSBox's SET drops a
        # trailing blank, tab or Ctrl-A, so ESC is the one it can hold.
        Case("timeout_escape_key_refused", b'"Go?" ny', 99, [TIMEOUT_REFUSED], (1, 0),
             timeout=b"5,\x1b"),
    ]


TIMEOUT_REFUSED = "Invalid PLYN_TIMEOUT value! Use N or N,K: N seconds (1-86400), K one key"

GROUPS = {"front": ("F", front_cases), "prompt": ("P", prompt_cases), "pager": ("G", pager_cases),
          "timeout": ("T", timeout_cases)}


def ladder():
    """LEVEL.BAT: writes the exact ERRORLEVEL to the file named by %1."""
    out = ["@ECHO OFF"]
    for tens in range(25, 0, -1):
        out.append(f"IF ERRORLEVEL {tens * 10} GOTO T{tens}")
    out.append("GOTO T0")
    for tens in range(25, -1, -1):
        out.append(f":T{tens}")
        for unit in range(9, -1, -1):
            v = tens * 10 + unit
            if v <= 255:
                out.append(f"IF ERRORLEVEL {v} ECHO {v}>%1")
                out.append(f"IF ERRORLEVEL {v} GOTO END")
    out.append(":END")
    return ("\r\n".join(out) + "\r\n").encode("ascii")


def batch_for(tag, case):
    feed = ["KEYFEED"] + (["/W"] if case.at_tone else []) + (["/E"] if case.no_env else [])
    feed += [f"/R{case.fail_read:X}"] if case.fail_read else []
    feed += ["/C"] if case.fail_close else []
    feed += [f"/K{case.clock:04X}"] if case.clock is not None else []
    feed += [f"#{key_word(k):04X}" for k in case.keys]
    for switch, keys in (("/A", case.at_flush), ("/T", case.ahead)):
        if keys:
            feed += [switch] + [f"#{key_word(k):04X}" for k in keys]
    run = (case.launch + b" " if case.launch else b"") + b"PLYN.COM " + case.args
    if case.redirect:
        run += f" >C:\\OUT\\{tag}.OUT".encode()
    sets = [f"SET {k}={v}".encode() for k, v in case.env.items()]
    unsets = [f"SET {k}=".encode() for k in case.env]
    into = [f"CD \\{case.folder}".encode()] if case.folder else []
    back = [b"CD \\"] if case.folder else []
    text = [
        b"@ECHO OFF",
        f"SCRDUMP /C {case.attr:02X}".encode(),
        *into, *sets,
        " ".join(feed).encode(),
        *([b"SET PLYN_TIMEOUT=" + case.timeout] if case.timeout else []),
        run,
        f"CALL LEVEL.BAT C:\\OUT\\{tag}.LVL".encode(),
        *([b"SET PLYN_TIMEOUT="] if case.timeout else []),
        *unsets, *back,
        f"SCRDUMP C:\\OUT\\{tag}.SCR".encode(),
        f"KEYFEED /Q C:\\OUT\\{tag}.KEY".encode(),
    ]
    assert all(len(line) <= 126 for line in text)
    return b"\r\n".join(text) + b"\r\n"


def render(row):
    return row.decode("cp437").replace("\x00", " ")


def read_dump(out_dir, tag):
    """What SCRDUMP wrote for a case: columns, rows, the cursor, the rows'
    characters and their attributes; None when it wrote nothing."""
    path = os.path.join(out_dir, f"{tag}.SCR")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        dump = f.read()
    if len(dump) < 4:
        return None
    cols, rows, crow, ccol = dump[:4]
    cells = dump[4:]
    screen = [bytes(cells[2 * (r * cols + c)] for c in range(cols)) for r in range(rows)]
    attrs = [[cells[2 * (r * cols + c) + 1] for c in range(cols)] for r in range(rows)]
    return cols, rows, (crow, ccol), screen, attrs


def read_level(out_dir, tag):
    """The ERRORLEVEL a case recorded, or None when it did not finish."""
    path = os.path.join(out_dir, f"{tag}.LVL")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return int(f.read().strip())


def read_keyfeed(out_dir, tag):
    """KEYFEED's report of a case as a dict of numbers, or None."""
    path = os.path.join(out_dir, f"{tag}.KEY")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return {k: int(v) for k, v in (item.split("=") for item in f.read().decode().split())}


def check(case, out_dir, tag):
    """The list of faults found in one case's results."""
    faults = []

    def read(ext):
        path = os.path.join(out_dir, f"{tag}.{ext}")
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    code = read_level(out_dir, tag)
    if code is None:
        return ["no ERRORLEVEL recorded (the case did not finish)"]
    if code != case.code:
        faults.append(f"ERRORLEVEL {code}, expected {case.code}")

    dump = read_dump(out_dir, tag)
    if dump is None:
        faults.append("no screen dump")
    else:
        cols, rows, (crow, ccol), screen, attrs = dump
        if case.rows is not None:
            want = [r if isinstance(r, bytes) else r.encode("cp437") for r in case.rows]
            want = [r.ljust(cols) for r in want] + [b" " * cols] * (rows - len(want))
            bad = [i for i in range(rows) if screen[i] != want[i]]
            if bad:
                faults.append("screen rows differ (row: got | expected):")
                for i in bad:
                    faults.append(f"  {i:2}: {render(screen[i]).rstrip()!r} | "
                                  f"{render(want[i]).rstrip()!r}")
        if case.cursor is not None and (crow, ccol) != case.cursor:
            faults.append(f"cursor at {(crow, ccol)}, expected {case.cursor}")
        if case.attr != 0x07:
            # What PLYN wrote is in the colour under the cursor at start,
            # blink bit cleared.
            want_attr = case.attr & 0x7F
            written = [(r, c) for r in range(rows) for c in range(cols)
                       if screen[r][c] != 0x20]
            odd = {attrs[r][c] for r, c in written if attrs[r][c] != want_attr}
            if not written or odd:
                faults.append(f"written cells in colours {sorted(map(hex, odd))}, "
                              f"expected {want_attr:#x}")
            if case.new_row is not None and set(attrs[case.new_row]) != {want_attr}:
                faults.append(f"row {case.new_row} in colours "
                              f"{sorted(map(hex, set(attrs[case.new_row])))}, expected {want_attr:#x}")

    seen = read_keyfeed(out_dir, tag)
    if seen is None:
        faults.append("no KEYFEED report")
    else:
        expect = {"left": case.left, "dry": 0, "waits": case.waits, "spk": 0,
                  "vec1b": 1, "vec23": 1, "flushleft": 0, "armed": 0}
        if case.waits:
            expect.update(waitus=TONE_US, waitspk=SPEAKER_ON)
        for k, v in expect.items():
            if int(seen[k]) != v:
                faults.append(f"KEYFEED {k}={seen[k]}, expected {v}")

    if case.redirect:
        text = read("OUT")
        if text:
            faults.append(f"standard output got {text!r}; the screen should have it all")
    return faults


def check_memory(out_dir):
    """What MEM reported after the first case and after the last must agree:
    the faults found, and its lines on free memory."""
    reports = []
    for name in ("MEM1.TXT", "MEM2.TXT"):
        path = os.path.join(out_dir, name)
        if not os.path.exists(path):
            return [f"MEM wrote no {name}"], None
        with open(path, "rb") as f:
            reports.append(f.read().decode("cp437"))
    free = [line.strip() for line in reports[0].splitlines() if "free" in line.lower()]
    if not free:
        return [f"MEM's report has no free memory: {reports[0]!r}"], None
    if reports[0] != reports[1]:
        return ["MEM reports differ; before:", *reports[0].splitlines(), "after:",
                *reports[1].splitlines()], None
    return [], "; ".join(free)


def paragraphs_needed(dos_dir):
    """The block PLYN.COM asks for at start-up, from its link map."""
    with open(os.path.join(dos_dir, "PLYN.map")) as f:
        m = re.search(r"0x([0-9a-f]+)\s+__paragraphs_needed", f.read())
    return int(m.group(1), 16)


def prepare_drive(work, dos_dir):
    """Drive C: in the work folder with PLYN.COM, the helpers and LEVEL.BAT;
    its folder and the folder for the results."""
    drive = os.path.join(work, "c")
    out_dir = os.path.join(drive, "OUT")
    shutil.rmtree(drive, ignore_errors=True)
    os.makedirs(out_dir)
    for prog in ("PLYN.COM", "KEYFEED.COM", "SCRDUMP.COM", "LAUNCH.COM"):
        shutil.copy(os.path.join(dos_dir, prog), drive)
    with open(os.path.join(drive, "LEVEL.BAT"), "wb") as f:
        f.write(ladder())
    return drive, out_dir


def start_dosbox(work, drive, timeout=DOSBOX_TIMEOUT):
    """Runs RUN.BAT of the drive in one headless DOSBox start. True when it
    finished in time; its log is dosbox.log in the work folder."""
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write(f"""[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=4
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[dos]
keyboardlayout=none
[autoexec]
mount c "{drive}"
c:
call RUN.BAT
exit
""")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=work)
    with open(os.path.join(work, "dosbox.log"), "wb") as log:
        try:
            subprocess.run(["dosbox", "-conf", conf], stdin=subprocess.DEVNULL, stdout=log,
                           stderr=subprocess.STDOUT, env=env, timeout=timeout)
        except subprocess.TimeoutExpired:
            return False
    return True


def run_group(group, dos_dir, keep):
    prefix, make = GROUPS[group]
    cases = make(paragraphs_needed(dos_dir))
    work = keep or tempfile.mkdtemp(prefix=f"plyn-dos-{group}-")
    drive, out_dir = prepare_drive(work, dos_dir)
    calls = [b"@ECHO OFF"]
    tags = []
    for i, case in enumerate(cases, start=1):
        tag = f"{prefix}{i:02d}"
        tags.append(tag)
        for name, data in case.files.items():
            with open(os.path.join(drive, name), "wb") as f:
                f.write(data)
        with open(os.path.join(drive, f"{tag}.BAT"), "wb") as f:
            f.write(batch_for(tag, case))
        calls.append(f"CALL {tag}.BAT".encode())
        # KEYFEED is resident from the first case on.
        if i == 1:
            calls.append(b"MEM >C:\\OUT\\MEM1.TXT")
    calls.append(b"MEM >C:\\OUT\\MEM2.TXT")
    with open(os.path.join(drive, "RUN.BAT"), "wb") as f:
        f.write(b"\r\n".join(calls) + b"\r\n")

    timed_out = not start_dosbox(work, drive)
    log_path = os.path.join(work, "dosbox.log")

    failed = 0
    faults, free = check_memory(out_dir)
    if faults:
        failed += 1
        print(f"FAIL {group}.free_memory_kept", *faults, sep="\n     ")
    else:
        print(f"ok   {group}.free_memory_kept ({free})")
    for tag, case in zip(tags, cases):
        faults = check(case, out_dir, tag)
        if faults:
            failed += 1
            print(f"FAIL {group}.{case.name} ({tag}.BAT)")
            for line in faults:
                print(f"     {line}")
        else:
            print(f"ok   {group}.{case.name}")
    if timed_out:
        print(f"DOSBox did not finish within {DOSBOX_TIMEOUT} s")
    if failed or timed_out:
        with open(log_path, "rb") as log:
            tail = log.read().decode(errors="replace").splitlines()[-15:]
        print("DOSBox log (last lines):", *tail, sep="\n  ")
        print(f"files kept in {work}")
    elif not keep:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(cases) - failed} passed, {failed} failed")
    return 1 if failed or timed_out else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--dos-dir", required=True, help="folder with PLYN.COM and the helpers")
    ap.add_argument("--group", choices=sorted(GROUPS), action="append",
                    help="cases to run (default: all groups)")
    ap.add_argument("--keep", help="work folder to keep for a look afterwards")
    args = ap.parse_args()
    if shutil.which("dosbox") is None:
        print("SKIPPED: dosbox is not installed (Debian package dosbox)")
        return SKIP
    status = 0
    for group in args.group or sorted(GROUPS):
        keep = os.path.join(args.keep, group) if args.keep else None
        status |= run_group(group, args.dos_dir, keep)
    return status


if __name__ == "__main__":
    sys.exit(main())
