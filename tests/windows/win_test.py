#!/usr/bin/env python3
"""PLYN.EXE as Windows users meet it, under wine with the screen read back.

The cases of one group run in one wine start: the driver WINTEST.EXE (built
with the same cross compiler) runs in wine's console on a pseudo-terminal,
starts each command in that console, waits for texts on the screen, writes
key records and control events, and records the exit code, the screen, the
cursor and the console modes. This script compares them with the tables.

    win_test.py --win-dir build/windows --group prompt
"""

import argparse
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from plyn_screens import (BANNER, COLS, MORE, ROWS, USAGE, at_first_pause, crlf_file, lines,  # noqa: E402
                          paged, scrolled)

SKIP = 77
WINE_TIMEOUT = 240


# Console key records: virtual key, Windows scan code, character, modifiers.
SHIFT, LCTRL, LALT, ENHANCED = 0x10, 0x08, 0x02, 0x100
KEYS = {
    "F1": (0x70, 0x3B, 0, 0),
    "SHIFT_F1": (0x70, 0x3B, 0, SHIFT),
    "CTRL_F1": (0x70, 0x3B, 0, LCTRL),
    "ALT_F1": (0x70, 0x3B, 0, LALT),
    "F11": (0x7A, 0x57, 0, 0),
    "F12": (0x7B, 0x58, 0, 0),
    "UP": (0x26, 0x48, 0, ENHANCED),
    "CTRL_UP": (0x26, 0x48, 0, ENHANCED | LCTRL),
    "ALT_UP": (0x26, 0x48, 0, ENHANCED | LALT),
    "SHIFT_F11": (0x7A, 0x57, 0, SHIFT),
    "CTRL_DEL": (0x2E, 0x53, 0, ENHANCED | LCTRL),
    "CTRL_TAB": (0x09, 0x0F, 9, LCTRL),
    "ALT_1": (0x31, 0x02, ord("1"), LALT),
    "ALT_X": (0x58, 0x2D, ord("x"), LALT),
    "SHIFT_TAB": (0x09, 0x0F, 9, SHIFT),
    "ESC": (0x1B, 0x01, 27, 0),
    "ESC_NO_CHAR": (0x1B, 0x01, 0, 0),  # as wine has been seen to report it
    "CTRL_C": (0x43, 0x2E, 3, LCTRL),
    "CANCEL": (0x03, 0x46, 0, LCTRL | ENHANCED),  # Ctrl-Break's own key
    "SPACE": (0x20, 0x39, 32, 0),
    "SHIFT": (0x10, 0x2A, 0, SHIFT),
    "EURO": (0x45, 0x12, 0x20AC, LCTRL | LALT),  # AltGr-E
    "L_STROKE": (0x4C, 0x26, 0x142, LCTRL | LALT),  # AltGr-L, Polish
    "A_UMLAUT": (0xDE, 0x28, 0xE4, 0),
    "HIGH_SURROGATE": (0, 0, 0xD83D, 0),  # a character beyond U+FFFF comes in two
    "LOW_SURROGATE": (0, 0, 0xDE00, 0),
    "NOTHING": (0, 0, 0, 0),
    "F24": (0x87, 0x76, 0, 0),
    "WIN": (0x5B, 0x5B, 0, ENHANCED),
}


def key_record(k):
    if isinstance(k, tuple):  # a record already
        return k
    if k in KEYS:
        return KEYS[k]
    assert len(k) == 1
    vk = ord(k.upper()) if k.isalnum() else 0
    return (vk, 0, ord(k), SHIFT if k.isupper() else 0)


@dataclass
class Case:
    name: str
    args: str                      # command tail, as typed after PLYN
    code: int                      # expected exit code
    rows: list = None              # expected screen from the top; the rest blank
    cursor: tuple = None
    steps: list = field(default_factory=list)  # ("wait", text), ("key", k), "ctrl_c", "shot", ...
    ahead: list = field(default_factory=list)  # keys typed before PLYN starts
    files: dict = field(default_factory=dict)
    cmd: str = None                # a whole command line instead of PLYN and args
    detach: tuple = None           # no console: ("pipe" or "file", keys as bytes)
    stdout: bytes = None           # expected standard output without a console
    left: bytes = None             # expected keys left in the input
    vt: bool = False               # the console's escape sequences on at the start
    cwd: str = None                # the folder PLYN starts in (default: the driver's)
    env: dict = field(default_factory=dict)  # set for PLYN alone


def stream(rows, tail):
    """Text as it reaches standard output without a console: banner line 2
    keeps its trailing blanks (78 characters)."""
    rows = [BANNER[0], BANNER[1].ljust(78)] + rows[2:]
    return ("".join(r + "\r\n" for r in rows) + tail).encode()


def go_then(steps):
    return [("wait", "Go?")] + steps


def front_cases():
    usage = BANNER + USAGE
    return [
        Case("usage_no_words", "", 99, usage, (17, 0)),
        Case("usage_one_word", " readme.txt", 99, usage, (17, 0)),
        Case("invalid_switch", " readme.txt yn /X", 99, BANNER + ["Invalid calling syntax!"],
             (3, 23)),
        Case("lone_slash_switch", ' "Go" yn /D /', 99, BANNER + ["Invalid calling syntax!"],
             (3, 23)),
        Case("tabs_separate_words", '\t"Go?"\tyn\t/D', 2, BANNER + ["Go?N"], (4, 0),
             go_then([("key", "n")])),
        # The tail as typed: quotes inside the display string stay.
        # The display string ends with the first word that ends in a quote.
        Case("quotes_inside_display", ' "Say "hi" now" yn /D', 1, BANNER + ['Say "hiY'],
             (4, 0), [("wait", 'Say "hi'), ("key", "y")]),
        # Argument 0 by the Windows rule: a quoted name ends at its quote.
        Case("quoted_name_no_blank", None, 1, BANNER + ["Go?"], (4, 0), go_then([("key", "y")]),
             cmd='"{plyn}""Go?" yn'),
        # Words are Unicode in NFC: any script shows as itself, a lone
        # surrogate as U+FFFD, a character beyond U+FFFF as its pair.
        Case("unicode_in_display", ' "Grüße \u20ac \ud800 ☺ \U0001f600?" yn', 2,
             BANNER + ["Grüße € \ufffd ☺ \U0001f600?"], None, [("wait", "Gr"), ("key", "n")]),
        Case("scripts_in_display", ' "Дальше? Συνέχεια; Żółć?" yn', 2,
             BANNER + ["Дальше? Συνέχεια; Żółć?"], (4, 0), [("wait", "Żółć?"), ("key", "n")]),
        # Decomposed letters compose; a mark with no composed form stays on
        # its letter (wine's console gives it a cell of its own).
        Case("decomposed_in_display", ' "Cafe\u0301 x\u0301?" yn', 2,
             BANNER + ["Café x\u0301?"], None, [("wait", "Caf"), ("key", "n")]),
        # C1 and bidirectional controls never reach the console.
        Case("controls_in_display", ' "a\u0085b\u202ec\u2066d\u009bx?" yn', 2,
             BANNER + ["a?b?c?d?x?"], (4, 0), [("wait", "d?x?"), ("key", "n")]),
        # 80 columns: the joining blank, the quote and 39 wide characters;
        # the last goes as the closing quote. Wine's console gives each one
        # cell, so the row and cursor are not a real console's.
        Case("wide_word_cut_at_80_columns", ' "' + "日" * 50 + '" yn', 2,
             BANNER + ["日" * 38], None, [("wait", "日" * 38), ("key", "n")]),
        # The console's code page changes nothing: 1252 has no Ł or Д.
        Case("any_console_code_page", None, 2,
             ["Active code page: 1252"] + BANNER + ["Żółć € Дальше?"], (5, 0),
             [("wait", "Дальше?"), ("key", "n")],
             cmd='cmd /c chcp 1252 & {plyn} "Żółć € Дальше?" yn'),
        Case("long_command_line", ' "Go?" ' + "x" * 32000 + " yn", 1, BANNER + ["Go?"], (4, 0),
             go_then([("key", "y")])),
        # Text reaches the console, and keys come from it, whatever the
        # standard handles are.
        Case("redirected_through_cmd", None, 2, BANNER + ["Shown?"], (4, 0),
             [("wait", "Shown?"), ("key", "n")], cmd='cmd /c {plyn} "Shown?" yn > NUL'),
        Case("input_redirected_through_cmd", None, 1, BANNER + ["Go?"], (4, 0),
             go_then([("key", "y")]), cmd='cmd /c {plyn} "Go?" yn < keys.txt',
             files={"keys.txt": b"nnnn\r\n"}),
        Case("errorlevel_ladder", None, 0, None, None,
             [("wait", "Pick?"), ("key", "c")], cmd="cmd /c ladder.bat",
             files={"ladder.bat": b"@echo off\r\n{plyn} \"Pick?\" abc\r\n"
                    b"if errorlevel 99 goto e99\r\nif errorlevel 3 goto c\r\n"
                    b"if errorlevel 2 goto b\r\necho got a\r\ngoto done\r\n"
                    b":c\r\necho got c\r\ngoto done\r\n:b\r\necho got b\r\ngoto done\r\n"
                    b":e99\r\necho got 99\r\n:done\r\n"}),
        # No console: keys from standard input, only those used taken.
        Case("no_console_pipe", ' "Go?" yn /D', 2, [], (0, 0), detach=("pipe", b"xnzz"),
             stdout=stream(BANNER, "Go?N\r\n"), left=b"zz"),
        Case("no_console_file", ' "Go?" yn', 1, [], (0, 0), detach=("file", b"yzzz"),
             stdout=stream(BANNER, "Go?\r\n"), left=b"zzz"),
        Case("no_console_end_of_input", ' "Go?" yn', 99, [], (0, 0), detach=("pipe", b"x"),
             stdout=stream(BANNER, "Go?\r\n"), left=b""),
        Case("no_console_unicode", ' "Żółć \u20ac\u0085\u202e ☺?" yn', 1, [], (0, 0),
             detach=("pipe", b"y"), stdout=stream(BANNER, "Żółć €?? ☺?\r\n"), left=b""),
        Case("no_console_invalid_switch", ' "Go?" yn /X', 99, [], (0, 0), detach=("pipe", b""),
             stdout=stream(BANNER, "Invalid calling syntax!\r\n"), left=b""),
    ]


def prompt_cases():
    go = BANNER + ["Go?"]
    return [
        Case("bad_key_beeps", ' "Continue?" ny /B', 2, BANNER + ["Continue?"], (4, 0),
             [("wait", "Continue?"), ("key", "x"), ("key", "y")]),
        Case("echo_upper_case", ' "Continue?" ny /D', 2, BANNER + ["Continue?Y"], (4, 0),
             [("wait", "Continue?"), ("key", "y")]),
        Case("type_ahead_flushed", ' "Go?" ny', 2, go, (4, 0), go_then([("key", "y")]),
             ahead=["n"]),
        Case("type_ahead_kept_k", ' "Go?" ny /K', 1, go, (4, 0), ahead=["n"]),
        Case("ctrl_c_key", ' "Go?" ny /D', 99, go, (3, 3), go_then([("key", "CTRL_C")])),
        Case("ctrl_c_event", ' "Go?" ny /D', 99, go, (3, 3), go_then(["ctrl_c"])),
        # Ctrl-C typed at wine's terminal: a control event or a key record.
        Case("ctrl_c_typed", ' "Go?" ny /D', 99, go, (3, 3), go_then([("type", b"\x03")])),
        Case("ctrl_break_key", ' "Go?" ny /D', 99, go, (3, 3), go_then([("key", "CANCEL")])),
        Case("ctrl_break_event", ' "Go?" ny /D', 99, go, (3, 3), go_then(["ctrl_break"])),
        Case("f1_is_semicolon", ' "Go?" ;y /D', 1, BANNER + ["Go?;"], (4, 0),
             go_then([("key", "F1")])),
        Case("up_is_h", ' "Go?" h /D', 1, BANNER + ["Go?H"], (4, 0), go_then([("key", "UP")])),
        # Shift-F1 84 (T), Ctrl-F1 94 (^), Alt-F1 104 (h), F11 133, F12 134,
        # Ctrl-Up 141, Alt-X 45 (-), Alt-Up 152, Shift-F11 135, Ctrl-Del 147,
        # Ctrl-Tab 148, Alt-1 120 (x): the POSIX decoder's codes too.
        Case("modified_keys", ' "Go?" T^h' + cp437(b"\x85\x86\x8d") + "-" + cp437(b"\x98\x87\x93\x94") + "x",
             0, None, None,
             go_then([("key", k) for k in ["SHIFT_F1"]])),
        # Records that are no keystroke give nothing, not even '?': half a
        # surrogate pair without the other among them.
        Case("odd_records_dropped", ' "Go?" ?y /D', 2, BANNER + ["Go?Y"], (4, 0),
             go_then([("key", k) for k in ["LOW_SURROGATE", "HIGH_SURROGATE", "NOTHING",
                                           "F24", "WIN", "y"]])),
        # Any character is a key, letters matched without regard to case.
        Case("altgr_character", ' "Go?" x\u20ac', 2, go, (4, 0),
             go_then([("key", "SHIFT"), ("key", "EURO")])),
        Case("altgr_letter", ' "Go?" x\u0141', 2, go, (4, 0), go_then([("key", "L_STROKE")])),
        Case("umlaut_answers_upper", ' "Go?" x\u00c4', 2, go, (4, 0), go_then([("key", "A_UMLAUT")])),
        Case("cyrillic_key", ' "Go?" \u0434\u043d', 2, go, (4, 0), go_then([("key", "\u041d")])),
        # A character beyond U+FFFF comes as a surrogate pair, one half a record.
        Case("surrogate_pair_key", ' "Go?" x\U0001F600', 2, go, (4, 0),
             go_then([("key", "HIGH_SURROGATE"), ("keynow", "LOW_SURROGATE")])),
        # Alt and the keypad's digits: the character comes as Alt goes up.
        Case("alt_numpad_character", ' "Go?" x\u0142', 2, go, (4, 0),
             go_then([("records", [(1, 0x12, 0x38, 0, LALT), (1, 0x61, 0x4F, 0, LALT),
                                   (0, 0x61, 0x4F, 0, LALT), (1, 0x63, 0x51, 0, LALT),
                                   (0, 0x63, 0x51, 0, LALT), (0, 0x12, 0x38, 0x142, 0)])])),
        # A character that comes only with its key's release.
        Case("character_at_release", ' "Go?" x\u0436', 2, go, (4, 0),
             go_then([("records", [(1, 0x4B, 0x27, 0, 0), (0, 0x4B, 0x27, 0x436, 0)])])),
    ]


def expand_modified(cases):
    """One case per modified key: each is the n-th key of the list."""
    out = []
    keys = ["SHIFT_F1", "CTRL_F1", "ALT_F1", "F11", "F12", "CTRL_UP", "ALT_X", "ALT_UP", "SHIFT_F11",
            "CTRL_DEL", "CTRL_TAB", "ALT_1"]
    for c in cases:
        if c.name != "modified_keys":
            out.append(c)
            continue
        for i, k in enumerate(keys, start=1):
            out.append(Case(f"modified_{k.lower()}", c.args, i, BANNER + ["Go?"], (4, 0),
                            go_then([("key", k)])))
    return out


def random_bytes(n):
    import random
    rng = random.Random(11)
    data = bytearray(rng.randrange(256) for _ in range(n))
    # Line ends only every 50 bytes (40 lines, one pause); no SUB.
    data = bytearray(b if b not in (10, 13, 26) else 32 for b in data)
    for i in range(48, n, 50):
        data[i:i + 2] = b"\r\n"
    return bytes(data)


def cp437(codes):
    """Characters whose code page 437 codes are the given bytes."""
    return codes.decode("cp437")


def pager_cases():
    return [
        Case("one_line_echo", " hello.txt y /D", 1, BANNER + ["", "helloY"], (5, 0),
             [("wait", "hello"), ("key", "y")], files={"hello.txt": b"hello"}),
        Case("file_paged_with_pause", " l25.txt y", 1, *scrolled(paged(25)),
             [("wait", MORE), ("key", "SPACE"), ("wait", "Line 25"), ("key", "y")],
             files={"L25.TXT": crlf_file(lines(25))}),
        Case("lf_lines_paged", " lf.txt y", 1, *scrolled(paged(25)),
             [("wait", MORE), ("key", "SPACE"), ("wait", "Line 25"), ("key", "y")],
             files={"lf.txt": "".join(r + "\n" for r in lines(25)).encode()}),
    ] + [
        # The way out of a long file, whichever way Ctrl-C or Ctrl-Break comes.
        Case(f"{name}_at_pause_ends", " l25.txt y", 99, *at_first_pause(), [("wait", MORE), step],
             files={"L25.TXT": crlf_file(lines(25))})
        for name, step in [("ctrl_c_key", ("key", "CTRL_C")), ("ctrl_c_event", "ctrl_c"),
                           ("ctrl_c_typed", ("type", b"\x03")), ("ctrl_break_key", ("key", "CANCEL")),
                           ("ctrl_break_event", "ctrl_break")]
    ] + [
        Case("cp437_glyphs", " box.txt y", 1,
             BANNER + ["", "\u2554\u2550\u2557 \u263a \u2190 \u25cb\u2302 \u00e4"], (5, 0),
             [("wait", "\u2554"), ("key", "y")],
             files={"box.txt": b"\xc9\xcd\xbb \x01 \x1b \x09\x7f \x84"}),
        Case("utf8_line", " utf8.txt y", 1, BANNER + ["", "Grüße aus Köln"], (5, 0),
             [("wait", "Gr"), ("key", "y")], files={"utf8.txt": "Grüße aus Köln".encode()}),
        # A UTF-8 mark is dropped; UTF-16 with its mark, as PowerShell 5's
        # > and Out-File write it, is decoded; decomposed letters compose.
        Case("utf8_mark", " mark.txt y", 1, BANNER + ["", "Grüße"], (5, 0),
             [("wait", "Gr"), ("key", "y")], files={"mark.txt": "\ufeffGrüße".encode()}),
        Case("utf16_as_powershell_writes", " ps.txt y", 1,
             BANNER + ["", "Grüße aus Köln €", "Café"], (6, 0),
             [("wait", "Caf"), ("key", "y")],
             files={"ps.txt": "\ufeffGrüße aus Köln \u20ac\r\nCafe\u0301\r\n"
                    .encode("utf-16-le")}),
        Case("utf8_beyond_cp437", " signs.txt y", 1, BANNER + ["", "€ œ ♥ ☺ Ωmega"], (5, 0),
             [("wait", "mega"), ("key", "y")], files={"signs.txt": "€ œ ♥ ☺ Ωmega".encode()}),
        # 80 columns: 50 wide characters show their first 40, in 40 of wine's cells.
        Case("utf8_wide_line_cut", " wide.txt y", 1, BANNER + ["", "語" * 40, "end"], None,
             [("wait", "end"), ("key", "y")], files={"wide.txt": ("語" * 50 + "\nend").encode()}),
        Case("utf8_controls", " ctl.txt y", 1, BANNER + ["", "a?b?c?d"], (5, 0),
             [("wait", "d"), ("key", "y")], files={"ctl.txt": "a\u0085b\u202ec\u2067d".encode()}),
        # Esc at a pause, with a character or (as wine gives it) without,
        # is a key: paging goes on.
        Case("esc_at_pause", " l25.txt y", 1, *scrolled(paged(25)),
             [("wait", MORE), ("key", "ESC"), ("wait", "Line 25"), ("key", "y")],
             files={"L25.TXT": crlf_file(lines(25))}),
        Case("esc_without_character_at_pause", " l25.txt y", 1, *scrolled(paged(25)),
             [("wait", MORE), ("key", "ESC_NO_CHAR"), ("wait", "Line 25"), ("key", "y")],
             files={"L25.TXT": crlf_file(lines(25))}),
        # With the console's escape sequences on, a file's ESC is still a glyph.
        Case("escape_sequences_inert", " esc.txt y", 1,
             BANNER + ["", "\u2190[2J\u2190[31mRed"], (5, 0), [("wait", "Red"), ("key", "y")],
             files={"esc.txt": b"\x1b[2J\x1b[31mRed"}, vt=True),
        # Any bytes: shown as glyphs or decoded, never a crash or a hang.
        Case("random_bytes", " random.bin y", 1, None, None,
             [("wait", MORE), ("key", "SPACE"), ("wait", "The end"), ("key", "y")],
             files={"random.bin": random_bytes(2000) + b"The end"}),
        Case("missing_file", " nothere.txt y", 99,
             BANNER + ["Error reading NOTHERE.TXT Program abort..."], (4, 0)),
        # Opened by the word as typed; the message still shows FileName.
        Case("name_beyond_cp437", " Łódź.txt y", 1, BANNER + ["", "hello"], (5, 0),
             [("wait", "hello"), ("key", "y")], files={"Łódź.txt": b"hello"}),
        Case("euro_in_name", " preis€.txt y", 1, BANNER + ["", "euro"], (5, 0),
             [("wait", "euro"), ("key", "y")], files={"preis€.txt": b"euro"}),
        Case("path_beyond_80", " " + "d" * 90 + "\\notes.txt y", 1, BANNER + ["", "long"], (5, 0),
             [("wait", "long"), ("key", "y")], files={"d" * 90 + "/Notes.txt": b"long"}),
        # FileName upper-cases a..z only.
        Case("missing_name_beyond_ascii", " Łódź-2.txt y", 99,
             BANNER + ["Error reading ŁóDź-2.TXT Program abort..."], (4, 0)),
        Case("trailing_dot", " abc. y", 1, BANNER + ["", "abc"], (5, 0),
             [("wait", "abc"), ("key", "y")], files={"ABC": b"abc"}),
        Case("directory_refused", " sub y", 99,
             BANNER + ["Error reading SUB Program abort..."], (4, 0), files={"sub/x": b""}),
    ]


def short_cases():
    """On a window of 24 rows a page holds 23 lines, so none scrolls away."""
    return [
        Case("page_of_23_lines", " l25.txt y", 1, *scrolled(paged(25, page=23), rows=24),
             [("wait", MORE), ("key", "SPACE"), ("wait", "Line 25"), ("key", "y")],
             files={"L25.TXT": crlf_file(lines(25))}),
    ]


TIMEOUT_REFUSED = "Invalid PLYN_TIMEOUT value! Use N or N,K: N seconds (1-86400), K one key"


def timeout_cases():
    """PLYN_TIMEOUT: the clock types a key when a wait lasts N seconds."""
    go = BANNER + ["Go?"]

    def timeout(value):
        return {"PLYN_TIMEOUT": value}

    return [
        Case("timeout_listed_key", ' "Go?" ny /D', 2, BANNER + ["Go?Y"], (4, 0), go_then([]),
             env=timeout("1,y")),
        # An unlisted key ends nothing: the clock types it again, until a key
        # typed later answers.
        Case("timeout_unlisted_then_typed", ' "Go?" ny', 1, go, (4, 0),
             go_then([("sleep", 2500), ("key", "n")]), env=timeout("1,x")),
        Case("timeout_without_key_is_ctrl_c", ' "Go?" ny', 99, go, (3, 3), go_then([]),
             env=timeout("1")),
        Case("timeout_at_pause_and_question", " l25.txt y", 1, *scrolled(paged(25)),
             env=timeout("1,y"), files={"L25.TXT": crlf_file(lines(25))}),
        # Ctrl-C, the clock's key without K, ends the run at a pause too.
        Case("timeout_without_key_at_pause", " l25.txt y", 99, *at_first_pause(), [("wait", MORE)],
             env=timeout("1"), files={"L25.TXT": crlf_file(lines(25))}),
        # The clock runs per key: records that are no keystroke (a release,
        # focus, mouse, ...) at 1.5 and 2.5 s do not restart it, so it types
        # its y at 3 s, before the n at 4 s.
        Case("timeout_not_restarted_by_other_records", ' "Go?" ny', 2, go, (4, 0),
             go_then([("sleep", 1500), "noise", ("sleep", 1000), "noise", ("sleep", 1500),
                      ("key", "n")]), env=timeout("3,y")),
        Case("key_typed_before_timeout", ' "Go?" ny', 1, go, (4, 0), go_then([("key", "n")]),
             env=timeout("60,y")),
        # Any one character is the clock's key, one beyond U+FFFF too; two
        # are refused, as is one of code 32 or less, which no key list can hold.
        Case("timeout_any_character", ' "Go?" \u0434\u043d', 1, go, (4, 0), go_then([]),
             env=timeout("1,\u0434")),
        Case("timeout_character_beyond_bmp", ' "Go?" n\U0001F600', 2, go, (4, 0), go_then([]),
             env=timeout("1,\U0001F600")),
        Case("timeout_bad_value", ' "Go?" ny', 99, [TIMEOUT_REFUSED], (1, 0),
             env=timeout("1,\u20ac\u20ac")),
        *[Case(f"timeout_{name}_key_refused", ' "Go?" ny', 99, [TIMEOUT_REFUSED], (1, 0),
               env=timeout("1," + key))
          for name, key in (("blank", " "), ("tab", "\t"), ("cr", "\r"), ("escape", "\x1b"),
                            ("ctrl_a", "\x01"))],
        Case("timeout_empty_is_unset", ' "Go?" ny', 1, go, (4, 0), go_then([("key", "n")]),
             env=timeout("")),
    ]


# PLYN.EXE started by wine itself, its standard input a POSIX pipe, which
# PeekNamedPipe cannot look into: the keys come a byte at a time, and the
# timeout holds while the pipe stays open and gives nothing. The pipe stays
# open until PLYN ends, so a read that waits for more ends nothing.
@dataclass
class StreamCase:
    name: str
    args: list           # words after PLYN.EXE, with no blank or quote (wine quotes those)
    code: int
    keys: bytes          # in the pipe before PLYN starts
    left: bytes          # still in the pipe after it has ended
    tail: bytes          # how its standard output ends
    env: dict = field(default_factory=dict)
    closed: bool = False  # the pipe's end of input comes after the keys


def stream_cases():
    page = crlf_file(lines(25)[23:24] + [MORE] + lines(25)[24:])
    return [
        StreamCase("timeout_on_an_open_pipe", ["l25.txt", "y"], 1, b"", b"", page,
                   env={"PLYN_TIMEOUT": "1,y"}),
        StreamCase("timeout_after_a_piped_key", ["l25.txt", "y"], 1, b" ", b"", page,
                   env={"PLYN_TIMEOUT": "1,y"}),
        StreamCase("only_the_keys_used_taken", ["l25.txt", "y"], 1, b" yleft", b"left", page),
        StreamCase("end_of_input", ["l25.txt", "y"], 99, b" x", b"", page, closed=True),
    ]


def run_stream(win_dir, env):
    folder = tempfile.mkdtemp(prefix="win-stream-", dir=win_dir)
    with open(os.path.join(folder, "l25.txt"), "wb") as f:
        f.write(crlf_file(lines(25)))
    failed = 0
    cases = stream_cases()
    for c in cases:
        r, w = os.pipe()
        os.write(w, c.keys)
        if c.closed:
            os.close(w)
        p = subprocess.Popen(["wine", os.path.join(win_dir, "PLYN.EXE")] + c.args, stdin=r,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=folder,
                             env=dict(env, **c.env))
        problems = []
        try:
            out, _ = p.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            problems.append("still waiting with the pipe open")
            if not c.closed:
                os.close(w)
                c.closed = True
            out, _ = p.communicate(timeout=WINE_TIMEOUT)
        if not c.closed:
            os.close(w)
        fcntl.fcntl(r, fcntl.F_SETFL, os.O_NONBLOCK)
        try:
            left = os.read(r, 4096)
        except BlockingIOError:
            left = b""
        os.close(r)
        if p.returncode != c.code:
            problems.append(f"exit code {p.returncode}, expected {c.code}")
        if not out.endswith(c.tail):
            problems.append(f"stdout ends {out[-60:]!r}, expected {c.tail!r}")
        if left != c.left:
            problems.append(f"left in the input {left!r}, expected {c.left!r}")
        print(f"{'ok  ' if not problems else 'FAIL'} stream.{c.name}")
        for m in problems:
            print("     " + m)
        failed += bool(problems)
    shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(cases) - failed} of {len(cases)} passed")
    return 1 if failed else 0


GROUPS = {"front": front_cases, "prompt": lambda: expand_modified(prompt_cases()),
          "pager": pager_cases, "short": short_cases, "timeout": timeout_cases}
# Rows of the terminal (and of wine's console window) per group.
GROUP_ROWS = {"short": 24}


def hex16(s):
    return s.encode("utf-16-le", "surrogatepass").hex()


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def write_cases(cases, plyn, folder):
    out = []
    for c in cases:
        out.append(f"case {c.name}")
        if c.vt:
            out.append("vt")
        if any(s == "ctrl_c" or s[0] == "type" for s in c.steps):
            out.append("same_group")
        cmd = c.cmd.format(plyn=plyn) if c.cmd else f"{plyn}{c.args}"
        out.append("cmd " + hex16(cmd))
        if c.cwd:
            out.append("dir " + hex16(c.cwd))
        for name, value in c.env.items():
            out.append("env " + hex16(f"{name}={value}"))
        if c.detach:
            out.append(f"detach {c.detach[0]} {c.detach[1].hex()}")
        for k in c.ahead:
            out.append("ahead %x %x %x %x" % key_record(k))
        out.append("start")
        for s in c.steps:
            if s in ("ctrl_c", "ctrl_break", "shot", "noise"):
                out.append(s)
            elif s[0] == "type":
                out.append("type " + s[1].hex())
            elif s[0] == "wait":
                out.append("wait " + hex16(s[1]))
            elif s[0] == "sleep":
                out.append(f"sleep {s[1]}")
            elif s[0] == "records":
                out.append("records " + " ".join("%x %x %x %x %x" % r for r in s[1]))
            elif s[0] == "keynow":  # with the key before: no settling between
                out.append("keynow %x %x %x %x" % key_record(s[1]))
            else:
                out.append("key %x %x %x %x" % key_record(s[1]))
        out.append("end")
    with open(os.path.join(folder, "cases.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


def read_results(folder):
    results = {}
    cur = None
    with open(os.path.join(folder, "results.txt")) as f:
        for line in f:
            word, _, rest = line.rstrip("\n").partition(" ")
            if word == "case":
                cur = {"rows": [], "fail": []}
                results[rest] = cur
            elif word == "row":
                cur["rows"].append(bytes.fromhex(rest).decode("utf-16-le", "replace"))
            elif word == "fail":
                cur["fail"].append(rest)
            elif word == "cursor":
                cur["cursor"] = tuple(int(v) for v in rest.split())
            elif word == "exit":
                cur["exit"] = int(rest)
            elif word == "modes":
                cur["modes"] = rest.split()
            elif word in ("stdout", "left"):
                cur[word] = bytes.fromhex(rest)
            elif word == "cells":
                chars, attrs = rest.split()
                cur.setdefault("cells", []).append(
                    (bytes.fromhex(chars).decode("utf-16-le", "replace"), bytes.fromhex(attrs)))
            elif word == "shotcursor":
                cur["shotcursor"] = tuple(int(v) for v in rest.split())
    return results


def run_wine(driver, folder, env, rows):
    """The driver on a pseudo-terminal of 80 columns: wine's console needs one."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, COLS, 0, 0))
    def own_terminal():
        # A controlling terminal: wine turns a typed Ctrl-C (SIGINT) into a
        # control event.
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    proc = subprocess.Popen(["wine", driver], cwd=folder, env=env, stdin=slave, stdout=slave,
                            stderr=slave, preexec_fn=own_terminal)
    os.close(slave)
    deadline = time.monotonic() + WINE_TIMEOUT
    request = os.path.join(folder, "type.req")
    while proc.poll() is None and time.monotonic() < deadline:
        # The driver asks for bytes typed at the terminal.
        if os.path.exists(request):
            with open(request) as f:
                data = bytes.fromhex(f.read().strip())
            if data:
                os.write(master, data)
                os.remove(request)
        ready, _, _ = select.select([master], [], [], 0.05)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                pass
    if proc.poll() is None:
        proc.kill()
        proc.wait()
        os.close(master)
        return False
    os.close(master)
    return True


def expected_rows(rows, height):
    return (rows or []) + [""] * (height - len(rows or []))


def check(c, r, height):
    problems = list(r.get("fail", []))
    if c.name == "errorlevel_ladder":
        if not any(row.strip() == "got c" for row in r["rows"]):
            problems.append(f"ladder saw: {[x for x in r['rows'] if x]}")
        return problems
    if r.get("exit") != c.code and c.code != 0:
        problems.append(f"exit {r.get('exit')}, expected {c.code}")
    if c.rows is not None and r["rows"] != expected_rows(c.rows, height):
        problems.append("screen:\n" + "\n".join(f"  |{x}" for x in r["rows"] if x) +
                        "\nexpected:\n" + "\n".join(f"  |{x}" for x in c.rows))
    if c.cursor is not None and r.get("cursor") != c.cursor:
        problems.append(f"cursor {r.get('cursor')}, expected {c.cursor}")
    modes = r.get("modes", [])
    if len(modes) == 4 and (modes[0], modes[1]) != (modes[2], modes[3]):
        problems.append(f"console modes {modes[0]} {modes[1]} left as {modes[2]} {modes[3]}")
    if c.stdout is not None and r.get("stdout") != c.stdout:
        problems.append(f"stdout {r.get('stdout')!r}, expected {c.stdout!r}")
    if c.left is not None and r.get("left") != c.left:
        problems.append(f"left in the input {r.get('left')!r}, expected {c.left!r}")
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--win-dir", required=True)
    ap.add_argument("--group", required=True, choices=sorted(GROUPS) + ["prefix", "stream"])
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()
    if shutil.which("wine") is None:
        print("wine not found: the Windows tests are skipped")
        return SKIP
    win_dir = os.path.abspath(args.win_dir)
    for exe in ("PLYN.EXE", "WINTEST.EXE"):
        if not os.path.exists(os.path.join(win_dir, exe)):
            print(f"{exe} was not built (no mingw-w64): the Windows tests are skipped")
            return SKIP
    env = dict(os.environ, WINEDEBUG="-all", WINEPREFIX=os.path.join(win_dir, "wineprefix"),
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    if args.group == "prefix":
        # Once per test run: the groups then share it.
        shutil.rmtree(env["WINEPREFIX"], ignore_errors=True)
        done = subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                              timeout=WINE_TIMEOUT)
        return 0 if done.returncode == 0 else 1
    if args.group == "stream":
        return run_stream(win_dir, env)
    cases = GROUPS[args.group]()
    folder = tempfile.mkdtemp(prefix=f"win-{args.group}-", dir=win_dir)
    plyn = win_path(os.path.join(win_dir, "PLYN.EXE"))
    for c in cases:
        for name, data in c.files.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data.replace(b"{plyn}", plyn.encode()))
    write_cases(cases, plyn, folder)
    height = GROUP_ROWS.get(args.group, ROWS)
    if not run_wine(win_path(os.path.join(win_dir, "WINTEST.EXE")), folder, env, height):
        print("wine did not finish")
        return 1
    results = read_results(folder)
    failed = 0
    for c in cases:
        r = results.get(c.name)
        problems = ["no result"] if r is None else check(c, r, height)
        print(f"{'ok  ' if not problems else 'FAIL'} {args.group}.{c.name}")
        for p in problems:
            print("     " + p)
        failed += bool(problems)
    if not args.keep:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{len(cases) - failed} of {len(cases)} passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
