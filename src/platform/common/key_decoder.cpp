// Turns terminal bytes into keystrokes. Cursor and function keys come as
// CSI (ESC [) or SS3 (ESC O) sequences whose xterm modifier parameter is
// 1 + a bit set (1 Shift, 2 Alt, 4 Ctrl); the shared PC table gives each
// key's code in the shift state that parameter ranks first. An ESC before
// another key is Alt's prefix, as terminals send Alt.
#include "platform/common/key_decoder.h"

#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/common/pc_keys.h"

namespace {

constexpr uint8_t Esc = 27;
constexpr uint8_t ScanCtrlAt = 3;
constexpr uint32_t Release = 3;  // CSI u's event type of a key let go

DecodedKey Key(uint32_t consumed, uint32_t code)
{
    return {consumed, static_cast<int32_t>(code), 0, false, false};
}
DecodedKey Extended(uint32_t consumed, uint8_t scan) { return {consumed, 0, scan, false, false}; }
DecodedKey Discard(uint32_t consumed) { return {consumed, -1, 0, false, false}; }
DecodedKey DiscardOpen(uint32_t consumed) { return {consumed, -1, 0, true, false}; }
DecodedKey NeedMore() { return {0, -1, 0, false, false}; }

// A character above ASCII that a key may be: not a C1 control, a surrogate
// or beyond Unicode.
bool IsKeyChar(uint32_t cp)
{
    return cp >= 0xA0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

bool IsCsiParameter(uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool IsCsiFinal(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The shift state of an xterm modifier parameter (0 and 1: none); alt: an
// ESC came before the sequence. Caps Lock and Num Lock (64, 128) do not
// count; false for Meta, Super and Hyper, which the PC does not have.
bool ShiftOf(uint32_t modifiers, bool alt, PcShift& s)
{
    constexpr uint32_t ShiftBit = 1, AltBit = 2, CtrlBit = 4, Locks = 64 | 128;
    const uint32_t held = modifiers > 1 ? (modifiers - 1) & ~Locks : 0;
    if (held & ~(ShiftBit | AltBit | CtrlBit))
        return false;
    s = RankShifts((held & ShiftBit) != 0, (held & CtrlBit) != 0, alt || (held & AltBit) != 0);
    return true;
}

// A key of the PC table; none where the PC has no code for its shift state.
DecodedKey NamedKey(uint32_t consumed, PcKey key, PcShift s)
{
    const uint8_t scan = PcKeyScan(key, s);
    return scan ? Extended(consumed, scan) : Discard(consumed);
}

// Cursor and function keys named by a final letter (CSI or SS3).
bool LetterKey(uint8_t final, PcKey& key)
{
    switch (final) {
    case 'A': key = PcKey::Up; return true;
    case 'B': key = PcKey::Down; return true;
    case 'C': key = PcKey::Right; return true;
    case 'D': key = PcKey::Left; return true;
    case 'E': case 'G': key = PcKey::Center; return true;  // xterm's, the Linux console's
    case 'H': key = PcKey::Home; return true;
    case 'F': key = PcKey::End; return true;
    case 'P': case 'Q': case 'R': case 'S': key = PcFunctionKey(1u + (final - 'P')); return true;
    default: return false;
    }
}

// VT220 keys: ESC [ number ~.
bool TildeKey(uint32_t number, PcKey& key)
{
    switch (number) {
    case 1: case 7: key = PcKey::Home; return true;
    case 2: key = PcKey::Ins; return true;
    case 3: key = PcKey::Del; return true;
    case 4: case 8: key = PcKey::End; return true;
    case 5: key = PcKey::PgUp; return true;
    case 6: key = PcKey::PgDn; return true;
    case 11: case 12: case 13: case 14: case 15: key = PcFunctionKey(number - 10); return true;
    case 17: case 18: case 19: case 20: case 21: key = PcFunctionKey(number - 11); return true;
    case 23: case 24: key = PcFunctionKey(number - 12); return true;
    default: return false;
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

// The control code Ctrl gives with a character key on the PC; -1: none.
int CtrlCode(uint32_t code)
{
    if ((code >= '@' && code <= '_') || (code >= 'a' && code <= 'z'))
        return static_cast<int>(code & 0x1F);
    switch (code) {
    case '2': return 0;
    case '6': return 30;
    case '-': return 31;
    case 13: return 10;
    case 8: case 127: return 127;
    case 27: return 27;
    default: return -1;
    }
}

// A character key (its Unicode code) in a shift state, as the PC gives it:
// Alt its scan code, Ctrl its control code, Shift a letter in upper case.
// Other characters come as sent, since the terminal sends what Shift typed.
DecodedKey CharKey(uint32_t consumed, uint32_t code, PcShift s)
{
    if (code == 9 && s != PcShift::None)
        return NamedKey(consumed, PcKey::Tab, s);
    if (s == PcShift::Alt) {
        const uint8_t scan = PcAltScan(code);
        return scan ? Extended(consumed, scan) : Discard(consumed);
    }
    if (s == PcShift::Ctrl) {
        const int c = CtrlCode(code);
        if (c < 0)
            return Discard(consumed);
        return c == 0 ? Extended(consumed, ScanCtrlAt) : Key(consumed, static_cast<uint32_t>(c));
    }
    if (s == PcShift::Shift && code <= 0x10FFFF)
        code = UpperCase(code);
    if (code < 128)
        return ByteKey(consumed, static_cast<uint8_t>(code));
    return IsKeyChar(code) ? Key(consumed, code) : Discard(consumed);
}

// A key sent as its Unicode code and modifiers (CSI u, xterm's
// modifyOtherKeys), as terminals send keys while a program has left those
// modes on.
DecodedKey CodedKey(uint32_t consumed, uint32_t code, uint32_t modifiers, bool alt)
{
    PcShift s;
    return ShiftOf(modifiers, alt, s) ? CharKey(consumed, code, s) : Discard(consumed);
}

// The application keypad (SS3 j to y, M and X): its characters, and the
// codes Ctrl and Alt give with its operators and Enter.
DecodedKey KeypadKey(uint32_t consumed, uint8_t final, PcShift s)
{
    static const char keys[] = "*+,-./0123456789";  // j to y
    uint8_t ch;
    if (final >= 'j' && final <= 'y')
        ch = static_cast<uint8_t>(keys[final - 'j']);
    else if (final == 'M')
        ch = 13;
    else if (final == 'X')
        ch = '=';
    else
        return Discard(consumed);
    PcKey key = PcKey::PadEnter;
    bool named = true;
    switch (ch) {
    case '*': key = PcKey::PadStar; break;
    case '-': key = PcKey::PadMinus; break;
    case '+': key = PcKey::PadPlus; break;
    case '/': key = PcKey::PadSlash; break;
    case 13: break;
    default: named = false; break;
    }
    const uint8_t scan = named ? PcKeyScan(key, s) : 0;
    if (scan)
        return Extended(consumed, scan);
    if (s == PcShift::None || s == PcShift::Shift)
        return Key(consumed, ch);
    return s == PcShift::Ctrl && ch == 13 ? Key(consumed, 10) : Discard(consumed);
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

// Reads a sequence's parameters and intermediates from p[2] to its final
// byte (0x40-0x7E). True with the final's index in at; false with the
// result to give in none: wait for more, or drop what there is.
bool ReadParameters(const uint8_t* p, uint32_t n, bool final, CsiNumbers& num, uint32_t& at,
                    DecodedKey& none)
{
    uint32_t field = 0, part = 0;
    for (uint32_t i = 2;; ++i) {
        // Too long to wait for: drop it as it comes, keeping one byte back
        // so that a pause still ends it.
        if (i >= MaxKeySequence) {
            none = DiscardOpen(i - 1);
            return false;
        }
        if (i >= n) {
            none = final ? Discard(n) : NeedMore();
            return false;
        }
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
        } else if (IsCsiParameter(b)) {
            num.Marked = true;  // mouse reports, replies and the like
        } else if (IsCsiFinal(b)) {
            at = i;
            return true;
        } else {
            // A control code or high byte breaks the sequence: drop what came
            // before it and read it as a key of its own.
            none = Discard(i);
            return false;
        }
    }
}

// The key a whole CSI sequence of consumed bytes names by its final byte.
DecodedKey DecodeCsiFinal(uint32_t consumed, uint8_t final, const CsiNumbers& num, bool alt)
{
    if (num.Marked || num.Event == Release)
        return Discard(consumed);
    if (final == 'u')  // ESC [ code ; modifiers u
        return num.HasCode ? CodedKey(consumed, num.Field[0], num.Field[1], alt) : Discard(consumed);
    if (final == '~' && num.Fields == 3 && num.Field[0] == 27)  // ESC [ 27 ; modifiers ; code ~
        return CodedKey(consumed, num.Field[2], num.Field[1], alt);
    PcShift s;
    if (!ShiftOf(num.Fields >= 2 ? num.Field[1] : 0, alt, s))  // ESC [ 1 ; modifiers A
        return Discard(consumed);
    PcKey key;
    if (final == '~')
        return num.Field[0] < 1000 && TildeKey(num.Field[0], key) ? NamedKey(consumed, key, s)
                                                                  : Discard(consumed);
    if (final == 'Z')  // Shift-Tab
        return NamedKey(consumed, PcKey::Tab, s == PcShift::None ? PcShift::Shift : s);
    return LetterKey(final, key) ? NamedKey(consumed, key, s) : Discard(consumed);
}

// ESC [ ...: parameters 0x30-0x3F, intermediates 0x20-0x2F, a final 0x40-0x7E.
DecodedKey DecodeCsi(const uint8_t* p, uint32_t n, bool final, bool alt)
{
    // The Linux console's F1 to F5: ESC [ [ A..E.
    if (n > 2 && p[2] == '[') {
        if (n == 3)
            return final ? Discard(3) : NeedMore();
        if (p[3] >= 'A' && p[3] <= 'E')
            return NamedKey(4, PcFunctionKey(1u + (p[3] - 'A')), alt ? PcShift::Alt : PcShift::None);
        return p[3] >= 0x20 && p[3] <= 0x7E ? Discard(4) : Discard(3);
    }
    // The old X10 mouse report: ESC [ M and three bytes of any value.
    if (n > 2 && p[2] == 'M') {
        if (n < 6)
            return final ? Discard(n) : NeedMore();
        return Discard(6);
    }
    CsiNumbers num;
    uint32_t at = 0;
    DecodedKey none = NeedMore();
    if (!ReadParameters(p, n, final, num, at, none))
        return none;
    return DecodeCsiFinal(at + 1, p[at], num, alt);
}

// ESC O and a final, or ESC O modifiers final as some terminals send
// modified F1 to F4 (ESC O 2 P); ESC O and anything else is Alt-O.
DecodedKey DecodeSs3(const uint8_t* p, uint32_t n, bool final, bool alt)
{
    if (n == 2)
        return final ? Extended(2, PcAltScan('O')) : NeedMore();
    CsiNumbers num;
    uint32_t at = 2;
    if (p[2] >= '0' && p[2] <= '9') {
        DecodedKey none = NeedMore();
        if (!ReadParameters(p, n, final, num, at, none))
            return none;
        if (num.Marked || num.Event == Release)
            return Discard(at + 1);
    } else if (!IsCsiFinal(p[2])) {
        return Extended(2, PcAltScan('O'));
    }
    PcShift s;
    if (!ShiftOf(num.Fields >= 2 ? num.Field[1] : num.Field[0], alt, s))
        return Discard(at + 1);
    PcKey key;
    if (LetterKey(p[at], key))
        return NamedKey(at + 1, key, s);
    return KeypadKey(at + 1, p[at], s);
}

// ESC ESC. Followed by a sequence (ESC ESC [ A, ESC ESC O P) the first ESC
// is Alt's prefix for the key it names, as rxvt and xterm's metaSendsEscape
// send Alt-Up. Otherwise the pair is one Esc (Esc typed twice and Alt-Esc
// send the same bytes; the PC's Alt-Esc, 0 then 1, would flush a key typed
// after it), and what follows starts anew: ESC ESC y is Esc, then y.
DecodedKey DecodeEscEsc(const uint8_t* p, uint32_t n, bool final)
{
    if (n == 2)
        return final ? Key(2, Esc) : NeedMore();
    if (p[2] != '[' && p[2] != 'O')
        return Key(2, Esc);
    DecodedKey d = p[2] == '[' ? DecodeCsi(p + 1, n - 1, final, true) : DecodeSs3(p + 1, n - 1, final, true);
    if (d.Consumed > 0)
        ++d.Consumed;
    return d;
}

// ESC and a printable character is Alt with its key (ESC y is Alt-Y), as
// terminals send Alt; ESC and a control code is Esc, the code a key of its own.
DecodedKey DecodeEscape(const uint8_t* p, uint32_t n, bool final)
{
    if (n == 1)
        return final ? Key(1, Esc) : NeedMore();
    const uint8_t b = p[1];
    if (b == '[')
        return DecodeCsi(p, n, final, false);
    if (b == 'O')
        return DecodeSs3(p, n, final, false);
    if (b == Esc)
        return DecodeEscEsc(p, n, final);
    if (b >= 0x20 && b <= 0x7E)
        return CharKey(2, b, PcShift::Alt);
    return Key(1, Esc);  // Esc on its own; the next byte starts anew
}

// The most characters of one keystroke composed; marks beyond them are
// dropped unread.
constexpr uint32_t MostJoined = 16;

// A printable character and the marks after it that are already there (a
// dead key, an input method, a paste send them together) are one
// keystroke: the character NFC makes of them, marks that compose with
// nothing dropped with it. What joins is what stays in its grapheme
// cluster; an ASCII byte never does.
DecodedKey DecodeCharKey(const uint8_t* p, uint32_t n, bool final)
{
    uint32_t chars[MostJoined * UnicodeDecompositionFactor];
    const int first = DecodeUtf8(p, n, chars[0]);
    if (first == 0)
        return final ? Discard(n) : NeedMore();
    if (first < 0)
        return Discard(static_cast<uint32_t>(-first));
    const auto len = static_cast<uint32_t>(first);
    if (chars[0] >= 0x80 && !IsKeyChar(chars[0]))
        return Discard(len);
    uint32_t count = 1;
    uint32_t at = len;
    uint32_t prev = chars[0];
    GraphemeState state;
    bool cut = false;  // the bytes held end inside a character after it
    while (at < n && p[at] >= 0x80) {
        uint32_t cp = 0;
        const int next = DecodeUtf8(p + at, n - at, cp);
        cut = next == 0;
        if (next <= 0 || IsGraphemeBreak(state, prev, cp))
            break;
        if (count < MostJoined)
            chars[count++] = cp;
        prev = cp;
        at += static_cast<uint32_t>(next);
    }
    // One character alone has an NFC of its own too (U+212B, the Angstrom
    // sign, is Å).
    if (count > 1 || chars[0] >= 0x80)
        ComposeNfc(chars, count, sizeof chars / sizeof chars[0]);
    // Only what is held joins, never waited for: it was sent with the key.
    DecodedKey d = Key(at, chars[0]);
    d.Joinable = !final && (at == n || cut);
    return d;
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

DecodedKey DecodeKey(const uint8_t* p, uint32_t n, bool final, bool inSequence,
                     const uint32_t* highChars)
{
    // A byte that cannot belong to the sequence ends it and starts anew.
    if (inSequence && (IsCsiParameter(p[0]) || IsCsiFinal(p[0])))
        return DecodeSequenceRest(p, n, final);
    const uint8_t b = p[0];
    if (b == Esc)
        return DecodeEscape(p, n, final);
    if (b >= 0x80 && highChars != nullptr)
        return highChars[b - 0x80] != 0 ? Key(1, highChars[b - 0x80]) : Discard(1);
    if (b >= 0x80 || (b >= 0x20 && b < 0x7F && highChars == nullptr))
        return DecodeCharKey(p, n, final);
    return ByteKey(1, b);
}
