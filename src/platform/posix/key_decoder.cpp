#include "platform/posix/key_decoder.h"

#include "platform/common/cp437.h"

namespace {

constexpr uint8_t Esc = 27;

enum Scan : uint8_t {
    ScanF1 = 59, ScanF2, ScanF3, ScanF4, ScanF5, ScanF6, ScanF7, ScanF8, ScanF9, ScanF10,
    ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanRight = 77,
    ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83,
    ScanF11 = 133, ScanF12 = 134, ScanShiftTab = 15, ScanCtrlAt = 3,
};

DecodedKey Key(uint32_t consumed, int code) { return {consumed, code, 0, false}; }
DecodedKey Extended(uint32_t consumed, uint8_t scan) { return {consumed, 0, scan, false}; }
DecodedKey Discard(uint32_t consumed) { return {consumed, -1, 0, false}; }
DecodedKey DiscardOpen(uint32_t consumed) { return {consumed, -1, 0, true}; }
DecodedKey NeedMore() { return {0, -1, 0, false}; }

bool IsCsiParameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsCsiFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

bool IsLetter(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'); }

uint8_t AltLetterScan(uint8_t b)
{
    // Scan codes of the letter keys, A to Z, on the PC keyboard.
    static const uint8_t scans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return scans[(b | 0x20) - 'a'];
}

// Cursor and function keys named by a final letter (CSI or SS3).
uint8_t LetterKeyScan(uint8_t final)
{
    switch (final) {
    case 'A': return ScanUp;
    case 'B': return ScanDown;
    case 'C': return ScanRight;
    case 'D': return ScanLeft;
    case 'H': return ScanHome;
    case 'F': return ScanEnd;
    case 'P': return ScanF1;
    case 'Q': return ScanF2;
    case 'R': return ScanF3;
    case 'S': return ScanF4;
    default: return 0;
    }
}

// VT220 keys: ESC [ number ~.
uint8_t TildeKeyScan(uint32_t number)
{
    switch (number) {
    case 1: case 7: return ScanHome;
    case 2: return ScanIns;
    case 3: return ScanDel;
    case 4: case 8: return ScanEnd;
    case 5: return ScanPgUp;
    case 6: return ScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return static_cast<uint8_t>(ScanF1 + (number - 11));
    case 17: case 18: case 19: case 20: case 21: return static_cast<uint8_t>(ScanF6 + (number - 17));
    case 23: return ScanF11;
    case 24: return ScanF12;
    default: return 0;
    }
}

// A byte as a key, typed alone or named by a sequence.
DecodedKey ByteKey(uint32_t consumed, uint8_t b)
{
    if (b == 0)
        return Extended(consumed, ScanCtrlAt);  // Ctrl-@ / Ctrl-Space, as on the PC
    if (b == 127)
        return Key(consumed, 8);  // the terminal's Backspace is the PC's Backspace
    return Key(consumed, b);
}

// A key a terminal sends as its Unicode code and modifiers (CSI u, xterm's
// modifyOtherKeys), as programs that left those modes on leave it doing.
// Only a plain character and Ctrl with a letter are keys here; Caps Lock
// and Num Lock do not count; a release is no key.
DecodedKey CodedKey(uint32_t consumed, uint32_t code, uint32_t modifiers, uint32_t event)
{
    constexpr uint32_t Ctrl = 4, Locks = 64 | 128;
    constexpr uint32_t Release = 3;
    const uint32_t held = modifiers > 1 ? (modifiers - 1) & ~Locks : 0;
    if (event == Release)
        return Discard(consumed);
    if (held == 0 && code < 128)
        return ByteKey(consumed, static_cast<uint8_t>(code));
    if (held == 0) {
        const int high = Cp437HighCode(code);
        return high > 0 ? Key(consumed, high) : Discard(consumed);
    }
    if (held == Ctrl && code < 128 && IsLetter(static_cast<uint8_t>(code)))
        return Key(consumed, static_cast<int>(code & 0x1F));
    return Discard(consumed);
}

// The numbers of a CSI sequence: the first part of each of its first three
// ';' fields, and the second part of the second (CSI u's event type).
struct CsiNumbers {
    uint32_t Field[3] = {0, 0, 0};
    uint32_t Fields = 0;  // fields begun with a digit or a ';'
    bool HasCode = false;  // the first field has a digit
    uint32_t Event = 0;
    bool Marked = false;  // private markers or intermediates: not a key here
};

void AddDigit(uint32_t& v, uint8_t digit)
{
    if (v < 10000000)
        v = v * 10 + digit;
}

// The key a whole CSI sequence of consumed bytes names by its final byte.
DecodedKey DecodeCsiFinal(uint32_t consumed, uint8_t final, const CsiNumbers& num)
{
    if (num.Marked)
        return Discard(consumed);
    if (final == 'u')  // ESC [ code ; modifiers u
        return num.HasCode ? CodedKey(consumed, num.Field[0], num.Field[1], num.Event)
                           : Discard(consumed);
    if (final == '~') {
        if (num.Fields == 3 && num.Field[0] == 27)  // ESC [ 27 ; modifiers ; code ~
            return CodedKey(consumed, num.Field[2], num.Field[1], 0);
        const uint8_t scan = num.Field[0] < 1000 ? TildeKeyScan(num.Field[0]) : 0;
        return scan ? Extended(consumed, scan) : Discard(consumed);
    }
    if (final == 'Z')
        return Extended(consumed, ScanShiftTab);
    const uint8_t scan = LetterKeyScan(final);  // modifiers change nothing
    return scan ? Extended(consumed, scan) : Discard(consumed);
}

// ESC [ ...: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E.
DecodedKey DecodeCsi(const uint8_t* p, uint32_t n, bool final)
{
    // The Linux console's F1 to F5: ESC [ [ A..E.
    if (n > 2 && p[2] == '[') {
        if (n == 3)
            return final ? Discard(3) : NeedMore();
        if (p[3] >= 'A' && p[3] <= 'E')
            return Extended(4, static_cast<uint8_t>(ScanF1 + (p[3] - 'A')));
        return p[3] >= 0x20 && p[3] <= 0x7E ? Discard(4) : Discard(3);
    }
    // The old X10 mouse report: ESC [ M and three bytes of any value.
    if (n > 2 && p[2] == 'M') {
        if (n < 6)
            return final ? Discard(n) : NeedMore();
        return Discard(6);
    }
    CsiNumbers num;
    uint32_t field = 0, part = 0;
    for (uint32_t i = 2;; ++i) {
        // Too long to wait for: drop it as it comes, keeping one byte back
        // so that a pause still ends it.
        if (i >= MaxKeySequence)
            return DiscardOpen(i - 1);
        if (i >= n)
            return final ? Discard(n) : NeedMore();
        const uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (field < 3 && part == 0)
                AddDigit(num.Field[field], static_cast<uint8_t>(b - '0'));
            else if (field == 1 && part == 1)
                AddDigit(num.Event, static_cast<uint8_t>(b - '0'));
            num.HasCode = num.HasCode || (field == 0 && part == 0);
            num.Fields = field + 1;
        } else if (b == ';') {
            ++field;
            part = 0;
            num.Fields = field + 1;
        } else if (b == ':') {
            ++part;
        } else if (b >= 0x20 && b <= 0x3F) {
            num.Marked = true;  // mouse reports, replies and the like
        } else if (IsCsiFinal(b)) {
            return DecodeCsiFinal(i + 1, b, num);
        } else {
            // A control code or high byte breaks the sequence: drop what came
            // before it and read it as a key of its own.
            return Discard(i);
        }
    }
}

DecodedKey DecodeEscape(const uint8_t* p, uint32_t n, bool final)
{
    if (n == 1)
        return final ? Key(1, Esc) : NeedMore();
    const uint8_t b = p[1];
    if (b == '[')
        return DecodeCsi(p, n, final);
    if (b == 'O') {
        if (n == 2)
            return final ? Extended(2, AltLetterScan('O')) : NeedMore();
        if (p[2] >= 0x40 && p[2] <= 0x7E) {
            const uint8_t scan = LetterKeyScan(p[2]);
            return scan ? Extended(3, scan) : Discard(3);
        }
        return Extended(2, AltLetterScan('O'));
    }
    if (IsLetter(b))
        return Extended(2, AltLetterScan(b));
    if (b >= 0x20 && b <= 0x7E)
        return Discard(2);  // Alt with a key that has no PC scan code here
    return Key(1, Esc);  // Esc on its own; the next byte starts anew
}

DecodedKey DecodeUtf8Key(const uint8_t* p, uint32_t n, bool final)
{
    uint32_t cp = 0;
    const int len = DecodeUtf8(p, n, cp);
    if (len == 0)
        return final ? Discard(n) : NeedMore();
    if (len < 0)
        return Discard(static_cast<uint32_t>(-len));
    const int code = Cp437HighCode(cp);
    return code > 0 ? Key(static_cast<uint32_t>(len), code) : Discard(static_cast<uint32_t>(len));
}

// The rest of a sequence too long to wait for: parameters up to a final
// byte. The last byte stays unread, so the reader waits for more with the
// escape timeout, and a pause ends the sequence as it ends any other.
DecodedKey DecodeSequenceRest(const uint8_t* p, uint32_t n, bool final)
{
    uint32_t i = 0;
    while (i < n && IsCsiParameter(p[i]))
        ++i;
    if (i < n)
        return IsCsiFinal(p[i]) ? Discard(i + 1) : Discard(i);
    if (n > 1)
        return DiscardOpen(n - 1);
    return final ? Discard(n) : NeedMore();
}

} // namespace

DecodedKey DecodeKey(const uint8_t* p, uint32_t n, bool final, bool inSequence)
{
    // A byte that cannot belong to the sequence ends it and starts anew.
    if (inSequence && (IsCsiParameter(p[0]) || IsCsiFinal(p[0])))
        return DecodeSequenceRest(p, n, final);
    const uint8_t b = p[0];
    if (b == Esc)
        return DecodeEscape(p, n, final);
    if (b >= 0x80)
        return DecodeUtf8Key(p, n, final);
    return ByteKey(1, b);
}
