"""Random cases for the conformance suite. Case k of seed s depends on s and
k alone, so one case can be replayed by itself (--seed S --case K).

Each case is bad input as much as good: a prompt or a file of 0 to 60 CR LF
lines (printable ASCII, code page 437 bytes that are no valid UTF-8, tabs,
a SUB now and then, lines longer than 80), a key list of 1 to 6 characters
(among them what extended keys give), any subset of /D /K /B and sometimes
an invalid switch, and keys at each wait: listed and unlisted, extended
keys with and without modifiers, Ctrl-C, Ctrl-Break (then the case is not
run on POSIX, which has no such key). Neither comes at a pause, where the
builds part by design (the fixed table holds that). The script ends in
enough spaces to page through the file and two Ctrl-Cs, which end any run,
as a user would end it.

A case runs on all three builds or, drawn now and then, on the native ones
alone with text and keys beyond code page 437: letters of other scripts in
both cases, a letter and its combining mark, controls shown as '?', an
emoji. Those take as many columns as UTF-16 units, so wine's console shows
them as a terminal does. On all three builds no key list holds a letter
above ASCII that has a case, where PLYN.COM departs (letter_case)."""

import random
import string
import unicodedata

from table import BUILDS, CURSOR_KEYS, FUNCTION_KEYS, NATIVE, RANDOM_HOLD, Case, Expect

_PRINTABLE = [chr(c) for c in range(0x20, 0x7F)]
# What a DOS command line cannot pass on as typed: redirection, pipes and
# the batch file's variables.
_SHELL = set("<>|%")
_TYPED = [c for c in _PRINTABLE if c not in _SHELL]
_HIGH = [bytes([c]).decode("cp437") for c in range(0x80, 0xFF)]
# What extended keys give: F1-F10 ; to D, cursor keys, F11/F12 (133, 134),
# Shift-F1.. (84-93), Ctrl-F1.. (94-103), Alt-F1.. (104-113), Ctrl-Up 141...
_EXTENDED_CODES = list(";<=>?@ABCD" "HPKMGOIQRS" "TUVWXYZ[\\]" "^_`abcdefg" "hijklmnopq-")
_EXTENDED_CODES += [bytes([c]).decode("cp437") for c in (133, 134, 135, 137, 141, 145, 147, 152)]
_KEY_LIST_POOL = [c for c in list(string.ascii_letters + string.digits + "!#$&'()*+,-.:;=?@[\\]^_`{}~")
                  + _EXTENDED_CODES + _HIGH[:40] if c not in _SHELL]
_UNCASED_POOL = [c for c in _KEY_LIST_POOL if c.isascii() or c.upper() == c.lower()]
# Beyond code page 437: Cyrillic, Greek and Polish letters in both cases
# (the final sigma among them), the euro sign, a letter with a combining
# mark that composes, C1 and bidirectional controls, an emoji beyond U+FFFF.
_BEYOND = (list("\u0430\u0431\u0434\u0436\u044f\u0451\u0410\u0411\u0414\u0416\u042f\u0401"
                "\u03b1\u03b2\u03c3\u03c2\u03c9\u0391\u0392\u03a3\u03a9"
                "\u0105\u0107\u0119\u0142\u0144\u017c\u0104\u0106\u0118\u0141\u0143\u017b\u20ac")
           + ["e\u0301", "A\u030a", "\u0438\u0306", "\u0085", "\u009b", "\u202e", "\u200f", "\U0001f600"])
_BEYOND_KEYS = [c for c in _BEYOND if len(c) == 1]
_INVALID = ["/X", "/", "/DK", "/Q", "/1", "/-"]


def _pick_key(rng, key_list, native):
    r = rng.random()
    if r < 0.35:
        # A combining mark typed alone is no case of its own.
        ch = rng.choice([c for c in key_list if not unicodedata.combining(c)] or ["y"])
        other = ch.swapcase()
        return other if (native or ch.isascii()) and len(other) == 1 and rng.random() < 0.3 else ch
    if r < 0.55:
        return rng.choice(_PRINTABLE[1:] + _HIGH[:40] + (_BEYOND_KEYS if native else []))
    if r < 0.75:
        return rng.choice(FUNCTION_KEYS + CURSOR_KEYS)
    if r < 0.85:
        if "modified_keys" in RANDOM_HOLD:
            return f"ALT_{rng.choice(string.ascii_uppercase)}"
        mod = rng.choice(["SHIFT", "CTRL", "ALT"])
        base = rng.choice(FUNCTION_KEYS + ([] if mod == "SHIFT" else CURSOR_KEYS))
        return f"{mod}_{base}"
    if r < 0.93:
        return rng.choice(["ENTER", "ESC", "TAB", "BACKSPACE", "SPACE"])
    if r < 0.98 or native:
        return "CTRL_C"
    return "CTRL_BREAK"


def _line(rng, native):
    n = rng.choice([rng.randrange(0, 30), rng.randrange(0, 80), 80, rng.randrange(81, 120)])
    out = bytearray()
    high_seen = False
    for _ in range(n):
        r = rng.random()
        if native and r < 0.3:
            out += rng.choice(_BEYOND).encode()
        elif r < 0.8:
            out.append(rng.randrange(0x20, 0x7F))
        elif r < 0.85:
            out.append(9)
        else:
            # The first byte above 127 a continuation byte: no valid UTF-8.
            out.append(rng.randrange(0x80, 0xC0) if not high_seen else rng.randrange(0x80, 0xFF))
            high_seen = True
    return bytes(out)


def _file(rng, native):
    data = b"".join(_line(rng, native) + b"\r\n" for _ in range(rng.randrange(0, 61)))
    if data and rng.random() < 0.3:
        data = data[:-2]  # the last line without its end
    if data and rng.random() < 0.1:
        at = rng.randrange(len(data))
        data = data[:at] + b"\x1a" + data[at:]
    return data


def _name(rng):
    base = "".join(rng.choice(string.ascii_uppercase + string.digits) for _ in range(rng.randrange(1, 9)))
    ext = rng.choice(["", ".TXT", ".T", "." + rng.choice(string.ascii_uppercase) * 3])
    return base + ext


def _typed(rng, name):
    return "".join(c.lower() if rng.random() < 0.5 else c for c in name)


def _words(rng, native):
    pool = [c for c in _TYPED if c not in ' "'] + (_BEYOND if native else [])
    words = []
    for _ in range(rng.randrange(1, 5)):
        words.append("".join(rng.choice(pool) for _ in range(rng.randrange(1, 12))))
    return " ".join(words)


def generate(seed, k):
    rng = random.Random(f"plyn-{seed}-{k}")
    native = rng.random() < 0.25
    pool = _KEY_LIST_POOL + _BEYOND if native else _UNCASED_POOL
    key_list = "".join(rng.choice(pool) for _ in range(rng.randrange(1, 7)))
    switches = [s for s in ("/D", "/K", "/B") if rng.random() < 0.4]
    rng.shuffle(switches)
    if rng.random() < 0.07:
        switches.insert(rng.randrange(len(switches) + 1), rng.choice(_INVALID))
    files = {}
    lines = 0
    if rng.random() < 0.45:
        head = '"' + _words(rng, native) + '"'
    else:
        name = _name(rng)
        head = _typed(rng, name)
        if rng.random() < 0.9:
            files[name] = _file(rng, native)
            lines = files[name].count(b"\n") + 1
        if "." not in name and "trailing_dot" not in RANDOM_HOLD and rng.random() < 0.2:
            head += "."
    args = " ".join([head, key_list] + switches)
    keys = [_pick_key(rng, key_list, native) for _ in range(rng.randrange(1, 9))]
    ahead = []
    if rng.random() < 0.15:
        ahead, keys = keys[:2], keys[2:]
        if files:
            # Typed ahead, POSIX takes Ctrl-C while it reads the file (a
            # named departure): another key in its place.
            ahead = ["SPACE" if k == "CTRL_C" else k for k in ahead]
    # The first keys answer the pauses (fewer when a held scan code answers
    # one): no break among them.
    pauses = max(0, lines - 1) // 24
    keys += ["SPACE"] * (pauses - len(keys))
    keys[:pauses] = ["SPACE" if k in ("CTRL_C", "CTRL_BREAK") else k for k in keys[:pauses]]
    keys += ["CTRL_C"] * 2
    if native:
        builds = NATIVE
    else:
        builds = ("dos", "windows") if "CTRL_BREAK" in keys + ahead else BUILDS
    return Case(f"random_{seed}_{k}", args, Expect(None), keys, ahead=ahead, files=files,
                builds=builds)
