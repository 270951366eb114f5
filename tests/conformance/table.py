"""The fixed table of the conformance suite: what PLYN does on every build,
case by case, read by the POSIX, DOS and Windows runners alike.

A case is a command tail as typed after PLYN, the files it needs, the keys
typed at each wait for a key and the result: exit code, the screen's rows
from the top (the rest blank) and the cursor. One expectation holds for all
builds unless the case names a platform departure (DEPARTURES) and gives
that build's own result. Keys are abstract names (KEY_NAMES); each runner
types them its own way.
"""

import os
import sys
from dataclasses import dataclass, field

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from plyn_screens import (BANNER, MORE, USAGE, at_first_pause, crlf_file, lines, paged,  # noqa: E402,F401
                          scrolled)

BUILDS = ("posix", "dos", "windows")
NATIVE = ("posix", "windows")

# Every departure a case may name, with its reason; the README's platform
# table lists the same.
DEPARTURES = {
    "native_text": "POSIX and Windows read text files by their own rules: LF ends a line, "
                   "UTF-8 lines are decoded",
    "row_end": "on a POSIX terminal a row begun is ended with CR LF at exit, so the "
               "shell's prompt starts on a row of its own",
    "deferred_wrap": "POSIX terminals defer the wrap after the 80th column, so the line "
                     "after a full row follows directly",
    "no_ctrl_break": "a POSIX terminal has no Ctrl-Break key",
    "short_page": "on a window of fewer than 25 rows a page holds rows - 1 lines "
                  "(POSIX, Windows); the DOS screen has 25",
    "dos_names": "PLYN.COM takes file names and text as DOS does: code page 437 bytes",
    "no_terminal": "without a terminal the POSIX build takes keys from standard input and "
                   "ends rows in LF",
    "ctrl_c_while_reading": "POSIX ends at once with 99 on a Ctrl-C typed while the file is "
                            "read, so a slow or endless file (a FIFO, /dev/zero) cannot hold "
                            "the user",
    "break_at_pause": "on POSIX and Windows Ctrl-C (and Ctrl-Break) at a pause ends PLYN with "
                      "99, the way out of a long file; PLYN.COM pages on",
    "letter_case": "POSIX and Windows match every letter without regard to case, by Unicode's "
                   "simple upper-case mapping, and /D shows that upper case (\u00e4 answers "
                   "\u00c4); PLYN.COM upper-cases a..z alone",
}

# Cases known to fail, with the builds they fail on: the runners report
# them as expected failures (XFAIL), and one that passes as XPASS. Kept for
# a fault found before its mend lands; empty when every build agrees.
PENDING = {}

# Kinds of input the random generator leaves out while a build is known to
# get them wrong (the names its generator checks: "modified_keys",
# "trailing_dot"); empty when every build agrees.
RANDOM_HOLD = set()

# Abstract keys. A name of one character is that character (code page 437
# on DOS, any character natively); the runners map the others. SS3_x is the
# application keypad's ESC O x, which only a terminal sends.
FUNCTION_KEYS = [f"F{i}" for i in range(1, 13)]
CURSOR_KEYS = ["UP", "DOWN", "LEFT", "RIGHT", "HOME", "END", "PGUP", "PGDN", "INS", "DEL"]
KEY_NAMES = (FUNCTION_KEYS + CURSOR_KEYS
             + [f"{m}_{k}" for m in ("SHIFT", "CTRL", "ALT") for k in FUNCTION_KEYS]
             + [f"{m}_{k}" for m in ("CTRL", "ALT") for k in CURSOR_KEYS]
             + [f"ALT_{c}" for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"]
             + ["ENTER", "ESC", "TAB", "SHIFT_TAB", "BACKSPACE", "SPACE", "CTRL_C", "CTRL_BREAK"]
             + [f"SS3_{c}" for c in "pqrstuvwxyMjklmno"])


@dataclass
class Expect:
    code: int
    rows: list = None       # from the top; the rest blank; None: not compared
    cursor: tuple = None
    stdout: bytes = None    # without a terminal: standard output


@dataclass
class Case:
    name: str
    args: str                                  # the command tail, as typed
    expect: Expect
    keys: list = field(default_factory=list)   # per wait: a key, or a tuple typed at once
    ahead: list = field(default_factory=list)  # typed before PLYN starts
    files: dict = field(default_factory=dict)  # name (may hold '/') -> bytes
    builds: tuple = BUILDS
    # build -> (departure, Expect); Expect None: derived from the departure.
    by_build: dict = field(default_factory=dict)
    env: dict = field(default_factory=dict)    # set for PLYN alone
    rows: int = 25                             # the window's height
    terminal: bool = True                      # False: POSIX without a terminal
    stdin: bytes = b""                         # keys on standard input then


def row_ended(e):
    """The result with the row the cursor stands in ended at exit, as the
    POSIX build ends it on a terminal."""
    if e.cursor is None or e.cursor[1] == 0:
        return e
    rows = list(e.rows or [])
    r = e.cursor[0] + 1
    if r == 25:
        rows = rows[1:]
        r = 24
    return Expect(e.code, rows, (r, 0), e.stdout)


def expected(case, build):
    """The result a build must give, and the departure that gives it (or None)."""
    if build not in case.by_build:
        return case.expect, None
    departure, e = case.by_build[build]
    assert departure in DEPARTURES, departure
    if e is None:
        assert departure == "row_end", departure
        e = row_ended(case.expect)
    return e, departure


def pending(case, build):
    return build in PENDING.get(case.name, ())


def write_files(folder, files, spell=lambda name: name):
    """A case's files in a folder of its own, each name as spell gives it."""
    for name, data in files.items():
        path = os.path.join(folder, spell(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def cp(codes):
    """Characters whose code page 437 codes are the given bytes."""
    return codes.decode("cp437")


ROW_END = {"posix": ("row_end", None)}
# Where Ctrl-C at the first pause ends the run, the POSIX terminal's row
# ended.
_AT_PAUSE = Expect(99, *at_first_pause())
BREAK_AT_PAUSE = {"posix": ("break_at_pause", row_ended(_AT_PAUSE)),
                  "windows": ("break_at_pause", _AT_PAUSE)}
GO = BANNER + ["Go?"]


def stream(rows, tail):
    """Text as it reaches standard output without a terminal: rows end in
    LF, banner line 2 keeps its trailing blanks."""
    rows = [BANNER[0], BANNER[1].ljust(78)] + rows[2:]
    return ("".join(r + "\n" for r in rows) + tail).encode("cp437")


def front():
    usage = Expect(99, BANNER + USAGE, (17, 0))
    invalid = Expect(99, BANNER + ["Invalid calling syntax!"], (3, 23))
    return [
        Case("usage_no_words", "", usage),
        Case("usage_one_word", "readme.txt", usage),
        Case("invalid_switch", "readme.txt yn /X", invalid, by_build=ROW_END),
        Case("lone_slash_switch", '"Go" yn /D /', invalid, by_build=ROW_END),
        Case("switch_before_key_list_ignored", '"Go?" /X yn /D', Expect(2, BANNER + ["Go?N"], (4, 0)),
             ["n"]),
        Case("tabs_separate_words", '\t"Go?"\tyn\t/D', Expect(2, BANNER + ["Go?N"], (4, 0)), ["n"]),
        # Only the first 80 characters of the key list count: y is the 81st.
        Case("word_cut_at_80", '"Go?" ' + "a" * 80 + "y /B", Expect(1, GO, (4, 0)), ["y", "a"]),
        Case("first_occurrence", '"Go?" YNY', Expect(1, GO, (4, 0)), ["y"]),
    ]


def prompt():
    return [
        Case("bad_key_then_listed", '"Continue?" ny /B', Expect(2, BANNER + ["Continue?"], (4, 0)),
             ["x", "y"]),
        Case("echo_upper_case", '"Continue?" ny /D', Expect(2, BANNER + ["Continue?Y"], (4, 0)),
             ["y"]),
        Case("upper_case_key", '"Continue?" ny', Expect(1, BANNER + ["Continue?"], (4, 0)), ["N"]),
        Case("words_joined", '"Display   String" ny /D',
             Expect(1, BANNER + ["Display StringN"], (4, 0)), ["n"]),
        Case("type_ahead_flushed", '"Go?" ny', Expect(2, GO, (4, 0)), ["y"], ahead=["n"]),
        Case("type_ahead_kept_k", '"Go?" ny /K', Expect(1, GO, (4, 0)), ["y"], ahead=["n"]),
        Case("type_ahead_in_order_k", '"Go?" ny /K /B', Expect(2, GO, (4, 0)), ahead=["x", "y"]),
        Case("ctrl_c_ends_99", '"Go?" ny /D', Expect(99, GO, (3, 3)), ["CTRL_C"], by_build=ROW_END),
        Case("ctrl_break_ends_99", '"Go?" ny /D', Expect(99, GO, (3, 3)), ["CTRL_BREAK"],
             builds=("dos", "windows")),
        # The flush takes the keys typed after a Ctrl-Break too.
        Case("ctrl_break_and_key_flushed", '"Go?" ty', Expect(2, GO, (4, 0)), ["y"],
             ahead=["CTRL_BREAK", "t"], builds=("dos", "windows")),
        # F1 gives 0 and then its scan code 59, the semicolon.
        Case("f1_is_semicolon", '"Go?" ;y /D', Expect(1, BANNER + ["Go?;"], (4, 0)), ["F1"]),
        Case("extended_zero_not_listed", '"Go?" y /B', Expect(1, GO, (4, 0)), ["F1", "y"]),
        Case("up_is_h", '"Go?" h /D', Expect(1, BANNER + ["Go?H"], (4, 0)), ["UP"]),
        Case("f11", '"Go?" ' + cp(b"\x85\x86"), Expect(1, GO, (4, 0)), ["F11"]),
        Case("f12", '"Go?" ' + cp(b"\x85\x86"), Expect(2, GO, (4, 0)), ["F12"]),
        Case("alt_x_is_minus", '"Go?" -', Expect(1, GO, (4, 0)), ["ALT_X"]),
        Case("code_above_127", '"Go?" \u00e4y /D', Expect(1, BANNER + ["Go?\u00c4"], (4, 0)),
             ["\u00e4"], by_build={"dos": ("letter_case", Expect(1, BANNER + ["Go?\u00e4"], (4, 0)))}),
        Case("lone_quote_empty_prompt", '" y', Expect(1, BANNER + [""], (4, 0)), ["y"]),
        Case("unclosed_quote", '"Continue? ny', Expect(2, BANNER + ["Continue? n"], (4, 0)), ["y"]),
        Case("slash_as_key", '"Go?" y/n', Expect(2, GO, (4, 0)), ["/"]),
        Case("esc_is_a_key", '"Go?" y', Expect(1, GO, (4, 0)), ["ESC", "y"]),
    ] + modified_keys() + [
        # The keypad in application mode (a terminal's own keys): ESC O q is 1.
        Case("keypad_ss3_digits", '"Go?" 19', Expect(2, GO, (4, 0)), ["SS3_y"], builds=("posix",)),
        Case("keypad_ss3_operator", '"Go?" +', Expect(1, GO, (4, 0)), ["SS3_k"], builds=("posix",)),
        # Typed at once with /K, so no flush lies between: Esc, Esc, then y.
        Case("esc_esc_y_in_one_burst", '"Go?" y /K', Expect(1, GO, (4, 0)), [("ESC", "ESC", "y")]),
    ]


def modified_keys():
    """A modified key gives 0 and its code of the PC's enhanced keyboard:
    Shift-F1 84 (T), Ctrl-F1 94 (^), Alt-F1 104 (h), Ctrl-Up 141, Alt-Up
    152, Ctrl-Del 147, Shift-F11 135; each is the n-th key of the list."""
    keys = ["SHIFT_F1", "CTRL_F1", "ALT_F1", "CTRL_UP", "ALT_UP", "CTRL_DEL", "SHIFT_F11"]
    listed = "T^h" + cp(bytes([141, 152, 147, 135]))
    return [Case(f"modified_{k.lower()}", f'"Go?" {listed}', Expect(i, GO, (4, 0)), [k])
            for i, k in enumerate(keys, start=1)]


def pager():
    l25 = {"L25.TXT": crlf_file(lines(25))}
    l49 = {"L49.TXT": crlf_file(lines(49))}
    hello = {"HELLO.TXT": b"hello"}
    p25 = Expect(1, *scrolled(paged(25)))
    p49 = Expect(1, *scrolled(paged(49)))
    native = lambda e: {"posix": ("native_text", e), "windows": ("native_text", e)}  # noqa: E731
    utf8 = "Gr\u00fc\u00dfe aus K\u00f6ln"
    return [
        Case("one_line_echo", "hello.txt y /D", Expect(1, BANNER + ["", "helloY"], (5, 0)), ["y"],
             files=hello),
        Case("empty_file", "empty.txt yn", Expect(2, BANNER + [""], (4, 0)), ["n"],
             files={"EMPTY.TXT": b""}),
        Case("lines_24_no_pause", "l24.txt y", Expect(1, *scrolled(paged(24))), ["y"],
             files={"L24.TXT": crlf_file(lines(24))}),
        Case("lines_25_one_pause", "l25.txt y", p25, ["SPACE", "y"], files=l25),
        Case("lines_49_two_pauses", "l49.txt y", p49, ["SPACE", "n", "y"], files=l49),
        # Ctrl-C (and Ctrl-Break) at a pause: PLYN.COM pages on, the others end.
        Case("ctrl_c_at_pause", "l25.txt y", p25, ["CTRL_C", "y"], files=l25, by_build=BREAK_AT_PAUSE),
        Case("ctrl_break_at_pause", "l25.txt y", p25, ["CTRL_BREAK", "y"], files=l25,
             builds=("dos", "windows"), by_build=BREAK_AT_PAUSE),
        # F1 at the pause leaves its scan code (;) for the final question,
        # or for the next pause, which it answers.
        Case("extended_key_at_pause", "l25.txt ;y", p25, ["F1"], files=l25),
        Case("extended_key_answers_next_pause", "l49.txt y", p49, ["F1", "y"], files=l49),
        Case("type_ahead_reaches_question_k", "hello.txt yn /K",
             Expect(2, BANNER + ["", "hello"], (5, 0)), ahead=["n"], files=hello),
        Case("ctrl_c_typed_ahead_k", "hello.txt y /K", Expect(99, BANNER + ["", "hello"], (4, 5)),
             ahead=["CTRL_C"], files=hello,
             by_build={"posix": ("ctrl_c_while_reading", Expect(99, BANNER, (3, 0)))}),
        Case("ctrl_c_at_question", "hello.txt y", Expect(99, BANNER + ["", "hello"], (4, 5)),
             ["CTRL_C"], files=hello, by_build=ROW_END),
        Case("missing_file", "nofile.txt yn",
             Expect(99, BANNER + ["Error reading NOFILE.TXT Program abort..."], (4, 0))),
        Case("name_case_ignored", "MiXeD.TxT y", Expect(1, BANNER + ["", "mixed"], (5, 0)), ["y"],
             files={"MIXED.TXT": b"mixed\r\n"}),
        Case("cr_only_lines", "cr.txt y", Expect(1, BANNER + ["", "a", "b", "c"], (7, 0)), ["y"],
             files={"CR.TXT": b"a\rb\rc"}),
        Case("sub_ends_file", "sub.txt y", Expect(1, BANNER + ["", "one", "two"], (6, 0)), ["y"],
             files={"SUB.TXT": b"one\r\ntwo\x1a\r\nthree\r\n"}),
        Case("sub_in_skipped_tail", "subtail.txt y", Expect(1, BANNER + ["", "A" * 80], (6, 0)),
             ["y"], files={"SUBTAIL.TXT": b"A" * 85 + b"\x1ahidden\r\nmore\r\n"},
             by_build={"posix": ("deferred_wrap", Expect(1, BANNER + ["", "A" * 80], (5, 0)))}),
        Case("tabs_and_box_glyphs", "box.txt y",
             Expect(1, BANNER + ["", cp(b"\xc9\xcd\xbb \x01 \x1b \x09\x7f \x84")], (5, 0)), ["y"],
             files={"BOX.TXT": b"\xc9\xcd\xbb \x01 \x1b \x09\x7f \x84"}),
        # Control codes show as glyphs; BS (never past column 1) and BEL act.
        Case("control_codes", "ctl.txt y",
             Expect(1, BANNER + ["", cp(b"\x01\x09\x1b\x7f\xdb"), "AC", "X", "ab"], (8, 0)), ["y"],
             files={"CTL.TXT": b"\x01\x09\x1b\x7f\xdb\r\nAB\x08C\r\n\x08\x08X\r\na\x07b\r\n"}),
        # An LF alone is a character on DOS and moves the cursor straight down.
        Case("lf_only_lines", "lf.txt y", Expect(1, BANNER + ["", "ab", "  cd", "    ef"], (7, 0)),
             ["y"], files={"LF.TXT": b"ab\ncd\nef"},
             by_build=native(Expect(1, BANNER + ["", "ab", "cd", "ef"], (7, 0)))),
        Case("utf8_line", "utf8.txt y", Expect(1, BANNER + ["", cp(utf8.encode())], (5, 0)), ["y"],
             files={"UTF8.TXT": utf8.encode()}, by_build=native(Expect(1, BANNER + ["", utf8], (5, 0)))),
        # 100 characters show 80; on DOS an 80-character row wraps the cursor.
        Case("long_lines_cut_and_wrap", "wide.txt y",
             Expect(1, BANNER + ["", "A" * 80, "", "C" * 80, "", "end"], (9, 0)), ["y"],
             files={"WIDE.TXT": crlf_file(["A" * 80 + "B" * 20, "C" * 80, "end"])},
             by_build={"posix": ("deferred_wrap",
                                 Expect(1, BANNER + ["", "A" * 80, "C" * 80, "end"], (7, 0)))}),
        # The last line full: Ctrl-C there leaves the cursor where the wrap
        # put it, on every build.
        Case("ctrl_c_after_full_row", "full.txt y", Expect(99, BANNER + ["", "F" * 80], (5, 0)),
             ["CTRL_C"], files={"FULL.TXT": b"F" * 80}),
        # With its line end too: the last line's end is not written.
        Case("ctrl_c_after_full_line", "fullend.txt y", Expect(99, BANNER + ["", "F" * 80], (5, 0)),
             ["CTRL_C"], files={"FULLEND.TXT": b"F" * 80 + b"\r\n"}),
        Case("line_longer_than_64k", "huge.txt y", Expect(1, BANNER + ["", "x" * 80, "", "end"], (7, 0)),
             ["y"], files={"HUGE.TXT": b"x" * 70000 + b"\r\nend\r\n"},
             by_build={"posix": ("deferred_wrap", Expect(1, BANNER + ["", "x" * 80, "end"], (6, 0)))}),
        Case("page_of_23_on_24_rows", "l25.txt y", Expect(1, *scrolled(paged(25, page=23), rows=24)),
             ["SPACE", "y"], files=l25, rows=24, builds=("posix", "windows")),
        Case("name_outside_cp437_refused", "\u0141\u00f3d\u017a2.txt y",
             Expect(99, BANNER + ["Error reading \u0141\u00f3D\u017a2.TXT Program abort..."], (4, 0)),
             builds=("posix", "windows")),
    ]


def mends():
    """Byte-order marks, UTF-16, file names by their own text, the trailing
    dot and the row ended without a terminal."""
    hello = Expect(1, BANNER + ["", "hello"], (5, 0))
    long_dir = "d" * 40 + "/" + "e" * 40
    text = "Gr\u00fc\u00dfe 5\u20ac\r\nzwei\r\n"
    utf16 = Expect(1, BANNER + ["", "Gr\u00fc\u00dfe 5\u20ac", "zwei"], (6, 0))
    return [
        Case("bom_utf8_skipped", "bom.txt y", Expect(1, BANNER + ["", cp(b"\xef\xbb\xbfhello")], (5, 0)),
             ["y"], files={"BOM.TXT": b"\xef\xbb\xbfhello\r\n"},
             by_build={"posix": ("native_text", hello), "windows": ("native_text", hello)}),
        Case("utf16le_with_mark", "u16le.txt y", utf16, ["y"],
             files={"U16LE.TXT": b"\xff\xfe" + text.encode("utf-16-le")}, builds=("posix", "windows")),
        Case("utf16be_with_mark", "u16be.txt y", utf16, ["y"],
             files={"U16BE.TXT": b"\xfe\xff" + text.encode("utf-16-be")}, builds=("posix", "windows")),
        Case("name_outside_cp437", "\u0141\u00f3d\u017a.txt y", hello, ["y"],
             files={"\u0141\u00f3d\u017a.txt": b"hello\r\n"}, builds=("posix", "windows")),
        Case("path_longer_than_80", long_dir + "/long.txt y", hello, ["y"],
             files={long_dir + "/long.txt": b"hello\r\n"}, builds=("posix", "windows")),
        Case("trailing_dot_name", "abc. y", hello, ["y"], files={"ABC": b"hello\r\n"}),
        Case("no_terminal_ctrl_c_ends_row", '"Continue?" yn', Expect(99, stdout=stream(BANNER, "Continue?\n")),
             builds=("posix",), terminal=False, stdin=b"\x03"),
        Case("no_terminal_end_of_input_ends_row", '"Continue?" yn',
             Expect(99, stdout=stream(BANNER, "Continue?\n")), builds=("posix",), terminal=False),
        Case("no_terminal_invalid_switch_ends_row", "x yn /X",
             Expect(99, stdout=stream(BANNER, "Invalid calling syntax!\n")), builds=("posix",),
             terminal=False),
        Case("no_terminal_accepted_key", '"Go?" yn /D', Expect(1, stdout=stream(BANNER, "Go?Y\n")),
             builds=("posix",), terminal=False, stdin=b"y"),
    ]


def timeout():
    """PLYN_TIMEOUT: a wait that lasts N seconds ends as if K (or Ctrl-C)
    had been typed; a bad value is refused before anything else."""
    l25 = {"L25.TXT": crlf_file(lines(25))}
    bad = "Invalid PLYN_TIMEOUT value! Use N or N,K: N seconds (1-86400), K one key"
    return [
        Case("timeout_types_listed_key", '"Go?" ny /D', Expect(2, BANNER + ["Go?Y"], (4, 0)),
             env={"PLYN_TIMEOUT": "1,y"}),
        Case("timeout_without_key_is_ctrl_c", '"Go?" ny', Expect(99, GO, (3, 3)),
             env={"PLYN_TIMEOUT": "1"}, by_build=ROW_END),
        Case("timeout_at_pause_goes_on", "l25.txt y", Expect(1, *scrolled(paged(25))),
             env={"PLYN_TIMEOUT": "1,y"}, files=l25),
        # Without K the clock's Ctrl-C meets the pause first: PLYN.COM pages
        # on and ends at the question.
        Case("timeout_without_key_at_pause", "l25.txt y",
             Expect(99, scrolled(paged(25)[:-1])[0], (24, len("Line 25"))),
             env={"PLYN_TIMEOUT": "1"}, files=l25, by_build=BREAK_AT_PAUSE),
        Case("timeout_key_typed_first", '"Go?" ny', Expect(1, GO, (4, 0)), ["n"],
             env={"PLYN_TIMEOUT": "60,y"}),
        Case("timeout_bad_value", '"Go?" ny', Expect(99, [bad], (1, 0)), env={"PLYN_TIMEOUT": "0"}),
    ]


def letter_case():
    """Natively every letter matches without regard to case and /D shows
    its upper case; PLYN.COM upper-cases a..z alone, file names a..z
    everywhere."""
    go = lambda code, echo: Expect(code, BANNER + ["Go?" + echo], (4, 0))  # noqa: E731
    cases = [Case(f"letter_{name}", f'"Go?" {listed} /D', go(2, echo), [typed], builds=NATIVE)
             for name, listed, typed, echo in [
                 ("cyrillic_lower_answers_upper", "\u041d\u0414", "\u0434", "\u0414"),
                 ("cyrillic_upper_answers_lower", "\u043d\u0434", "\u0414", "\u0414"),
                 ("greek_lower_answers_upper", "\u0391\u03a3", "\u03c3", "\u03a3"),
                 ("greek_upper_answers_lower", "\u03b1\u03c3", "\u03a3", "\u03a3"),
                 ("greek_final_sigma", "\u0391\u03a3", "\u03c2", "\u03a3"),
                 ("polish_lower_answers_upper", "A\u0141", "\u0142", "\u0141")]]
    # Where PLYN.COM does not fold the letter it takes the y that follows.
    for name, listed, typed in [("umlaut_lower_answers_upper", "\u00c4y", "\u00e4"),
                                ("umlaut_upper_answers_lower", "\u00e4y", "\u00c4")]:
        cases.append(Case(f"letter_{name}", f'"Go?" {listed} /D', go(1, "\u00c4"), [typed, "y"],
                          by_build={"dos": ("letter_case", go(2, "Y"))}))
    # F11's code 133 is \u00e0; natively its echo is upper-cased.
    cases.append(Case("letter_f11_echo", '"Go?" \u00e0 /D', go(1, "\u00c0"), ["F11"],
                      by_build={"dos": ("letter_case", go(1, "\u00e0"))}))
    cases.append(Case("letter_name_upper_cased_a_to_z", "\u00e4bc.txt y",
                      Expect(99, BANNER + ["Error reading \u00e4BC.TXT Program abort..."], (4, 0))))
    return cases


def beyond_cp437():
    """Text and keys beyond code page 437 on the native builds. Wine's
    console gives every UTF-16 unit one cell, so what hangs on the two
    columns of a wide character below U+10000 or on a mark left on its
    letter is held on POSIX alone; an emoji beyond U+FFFF, two units, fills
    two cells there too."""
    posix = ("posix",)
    deferred = lambda e: {"posix": ("deferred_wrap", e)}  # noqa: E731
    utf8 = lambda rows: "".join(r + "\r\n" for r in rows).encode()  # noqa: E731
    shown = lambda *rows: BANNER + [""] + list(rows)  # noqa: E731
    mixed = ["\u0421\u044a\u0435\u0448\u044c \u0436\u0435 \u0435\u0449\u0451 \u044d\u0442\u0438\u0445",
             "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 "
             "\u03c4\u03b7\u03bd \u03c8\u03c5\u03c7\u03ae",
             "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144 za 5\u20ac"]
    polish = "Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144?"
    cjk = "\u6f22\u5b57\u304b\u306a" * 13
    cjk_prompt = "\u7d9a\u884c\u3057\u307e\u3059\u304b?"
    emoji = "ok \U0001f600\U0001f44d done"
    # C1 controls (NEL, CSI), bidirectional controls, a line separator and
    # an unassigned code point.
    unshowable = "a\u0085b\u009bc\u202ed\u200fe\u2066f\u2028g\u0378h"
    mark_at_80 = "x" * 79 + "x\u0301"
    return [
        Case("lines_beyond_cp437", "mixed.txt y", Expect(1, shown(*mixed), (7, 0)), ["y"],
             files={"MIXED.TXT": utf8(mixed)}, builds=NATIVE),
        Case("prompt_beyond_cp437", f'"{polish}" tn /D', Expect(1, BANNER + [polish + "T"], (4, 0)),
             ["t"], builds=NATIVE),
        Case("decomposed_line_composed", "nfd.txt y", Expect(1, shown("Caf\u00e9 Ma\u00f1ana"), (5, 0)),
             ["y"], files={"NFD.TXT": utf8(["Cafe\u0301 Man\u0303ana"])}, builds=NATIVE),
        Case("decomposed_prompt_composed", '"Cafe\u0301?" y', Expect(1, BANNER + ["Caf\u00e9?"], (4, 0)),
             ["y"], builds=NATIVE),
        Case("mark_without_composed_form", "mark.txt y", Expect(1, shown("x\u0301y"), (5, 0)), ["y"],
             files={"MARK.TXT": utf8(["x\u0301y"])}, builds=posix),
        # The 80th column's letter keeps its mark: a cut never parts them.
        Case("mark_after_80th_column_kept", "mark80.txt y", Expect(1, shown(mark_at_80), (6, 0)), ["y"],
             files={"MARK80.TXT": utf8([mark_at_80 + "yz"])}, builds=posix,
             by_build=deferred(Expect(1, shown(mark_at_80), (5, 0)))),
        Case("unshowable_shown_as_question_marks", "ctl.txt y",
             Expect(1, shown("a?b?c?d?e?f?g?h"), (5, 0)), ["y"], files={"CTL.TXT": utf8([unshowable])},
             builds=NATIVE),
        Case("controls_in_prompt", '"Go\u202e\u0085?" y', Expect(1, BANNER + ["Go???"], (4, 0)), ["y"],
             builds=NATIVE),
        Case("cjk_line_shows_40", "cjk.txt y", Expect(1, shown(cjk[:40], "", "end"), (7, 0)), ["y"],
             files={"CJK.TXT": utf8([cjk[:50], "end"])}, builds=posix,
             by_build=deferred(Expect(1, shown(cjk[:40], "end"), (6, 0)))),
        # One column is left after the a: the 40th wide character is not shown.
        Case("wide_character_not_halved", "half.txt y", Expect(1, shown("a" + cjk[:39], "end"), (6, 0)),
             ["y"], files={"HALF.TXT": utf8(["a" + cjk[:50], "end"])}, builds=posix),
        Case("cjk_prompt", f'"{cjk_prompt}" yn /D', Expect(1, BANNER + [cjk_prompt + "Y"], (4, 0)), ["y"],
             builds=posix),
        Case("emoji_line", "emoji.txt y", Expect(1, shown(emoji), (5, 0)), ["y"],
             files={"EMOJI.TXT": utf8([emoji])}, builds=NATIVE),
        Case("emoji_key", '"Go?" \U0001f600y /D', Expect(1, BANNER + ["Go?\U0001f600"], (4, 0)),
             ["\U0001f600"], builds=NATIVE),
        # Shown as '?', matched as itself.
        Case("bidi_control_key_matches_itself", '"Go?" \u202ey /D', Expect(1, BANNER + ["Go??"], (4, 0)),
             ["\u202e"], builds=NATIVE),
        # A C1 control is a terminal's control function, not a key.
        Case("c1_control_is_no_key", '"Go?" \u0085y /D', Expect(2, BANNER + ["Go?Y"], (4, 0)),
             ["\u0085", "y"], builds=NATIVE),
    ] + [
        # No stand-in: a typed ? is not a character that cannot be shown.
        Case(f"question_mark_not_{name}", f'"Go?" {listed}y', Expect(2, GO, (4, 0)), ["?", "y"],
             builds=NATIVE)
        for name, listed in [("cyrillic", "\u0434"), ("c1_control", "\u0085"), ("cjk", "\u6f22")]
    ] + [
        Case("timeout_key_beyond_cp437", '"Go?" \u043d\u0434 /D',
             Expect(2, BANNER + ["Go?\u0414"], (4, 0)), env={"PLYN_TIMEOUT": "1,\u0434"}, builds=NATIVE),
    ]

FIXED = front() + prompt() + pager() + mends() + timeout() + letter_case() + beyond_cp437()
assert len({c.name for c in FIXED}) == len(FIXED), "case names must be unique"
assert set(PENDING) <= {c.name for c in FIXED}, "PENDING names a case the table lacks"
assert all(len(k) == 1 or k in KEY_NAMES for c in FIXED for s in c.keys + c.ahead
           for k in (s if isinstance(s, tuple) else (s,))), "a key the runners do not know"
