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
as a user would end it."""

import random
import string

from table import CURSOR_KEYS, FUNCTION_KEYS, RANDOM_HOLD, Case, Expect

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
_INVALID = ["/X", "/", "/DK", "/Q", "/1", "/-"]


def _pick_key(rng, key_list):
    r = rng.random()
    if r < 0.35:
        ch = rng.choice(key_list)
        return ch.swapcase() if ch.isascii() and rng.random() < 0.3 else ch
    if r < 0.55:
        return rng.choice(_PRINTABLE[1:] + _HIGH[:40])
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
    if r < 0.98:
        return "CTRL_C"
    return "CTRL_BREAK"


def _line(rng):
    n = rng.choice([rng.randrange(0, 30), rng.randrange(0, 80), 80, rng.randrange(81, 120)])
    out = bytearray()
    high_seen = False
    for _ in range(n):
        r = rng.random()
        if r < 0.8:
            out.append(rng.randrange(0x20, 0x7F))
        elif r < 0.85:
            out.append(9)
        else:
            # The first byte above 127 a continuation byte: no valid UTF-8.
            out.append(rng.randrange(0x80, 0xC0) if not high_seen else rng.randrange(0x80, 0xFF))
            high_seen = True
    return bytes(out)


def _file(rng):
    data = b"".join(_line(rng) + b"\r\n" for _ in range(rng.randrange(0, 61)))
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


def _words(rng):
    words = []
    for _ in range(rng.randrange(1, 5)):
        words.append("".join(rng.choice([c for c in _TYPED if c not in ' "'])
                             for _ in range(rng.randrange(1, 12))))
    return " ".join(words)


def generate(seed, k):
    rng = random.Random(f"plyn-{seed}-{k}")
    key_list = "".join(rng.choice(_KEY_LIST_POOL) for _ in range(rng.randrange(1, 7)))
    switches = [s for s in ("/D", "/K", "/B") if rng.random() < 0.4]
    rng.shuffle(switches)
    if rng.random() < 0.07:
        switches.insert(rng.randrange(len(switches) + 1), rng.choice(_INVALID))
    files = {}
    lines = 0
    if rng.random() < 0.45:
        head = '"' + _words(rng) + '"'
    else:
        name = _name(rng)
        head = _typed(rng, name)
        if rng.random() < 0.9:
            files[name] = _file(rng)
            lines = files[name].count(b"\n") + 1
        if "." not in name and "trailing_dot" not in RANDOM_HOLD and rng.random() < 0.2:
            head += "."
    args = " ".join([head, key_list] + switches)
    keys = [_pick_key(rng, key_list) for _ in range(rng.randrange(1, 9))]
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
    builds = ("dos", "windows") if "CTRL_BREAK" in keys + ahead else ("posix", "dos", "windows")
    return Case(f"random_{seed}_{k}", args, Expect(None), keys, ahead=ahead, files=files,
                builds=builds)
