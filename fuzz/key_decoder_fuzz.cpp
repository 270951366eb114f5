// The key decoder over any byte stream, arriving in any pieces, with long
// pauses anywhere. Input: records of one control byte (low 6 bits: how many
// bytes arrive together; bit 6: a pause longer than the escape wait follows)
// and then those bytes. The decoder is driven as the keyboard drives it and
// checked against a plain model of where each key begins and ends.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "key_feed.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/common/byte_keys.h"
#include "platform/common/key_decoder.h"

namespace {

using fake::Arrival;
using fake::FedKey;
using fake::FeedKeys;

// What a piece of the stream must give. Sequence: an extended key or none;
// AnyKey: any key or none.
enum class Kind { Key, Discard, Sequence, AnyKey };
struct Token {
    size_t Start, Len;
    Kind K;
    int Code;  // Kind::Key
    uint8_t Scan;
};

// A character above ASCII a key may be: no C1 control, surrogate or value
// beyond Unicode.
bool IsKeyChar(uint32_t cp)
{
    return cp >= 0xA0 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

// A number as the decoder reads it: digits beyond ten million are dropped.
uint32_t Number(const std::string& digits)
{
    uint32_t v = 0;
    for (const char d : digits)
        if (v < 10000000)
            v = v * 10 + static_cast<uint32_t>(d - '0');
    return v;
}

// The key b[from, to) with final byte names as CSI u (code ; modifiers :
// event u) or modifyOtherKeys (27 ; modifiers : event ; code ~): nothing
// for a release or a modifier beyond Shift, Alt and Ctrl (Caps Lock and Num
// Lock, 64 and 128 of modifiers - 1, do not count); with Alt held an
// extended key or none; with Ctrl (and no Alt) a letter's control code, any
// key or none for the rest; with Shift alone a letter in upper case;
// otherwise the character as if typed alone. Any other sequence is a
// Sequence.
Token CodedReference(const std::vector<uint8_t>& b, size_t from, size_t to, uint8_t final)
{
    const Token sequence{0, 0, Kind::Sequence, -1, 0};
    const Token none{0, 0, Kind::Discard, -1, 0};
    const Token any{0, 0, Kind::AnyKey, -1, 0};
    // Fields split by ';', parts by ':'.
    std::vector<std::vector<std::string>> fields(1, std::vector<std::string>(1));
    for (size_t i = from; i < to; ++i) {
        const char c = static_cast<char>(b[i]);
        if (c == ';')
            fields.push_back(std::vector<std::string>(1));
        else if (c == ':')
            fields.back().push_back("");
        else if (c >= '0' && c <= '9')
            fields.back().back() += c;
        else
            return final == 'u' || final == '~' ? none : sequence;  // markers: not a key
    }
    auto part = [&](size_t f, size_t p) {
        return f < fields.size() && p < fields[f].size() ? Number(fields[f][p]) : 0;
    };
    uint32_t code, modifiers;
    if (final == 'u') {
        if (fields[0][0].empty())
            return none;
        code = part(0, 0);
    } else if (final == '~' && fields.size() == 3 && part(0, 0) == 27) {
        code = part(2, 0);
    } else {
        return sequence;
    }
    modifiers = part(1, 0);
    const uint32_t held = modifiers > 1 ? (modifiers - 1) & ~192u : 0;
    if (part(1, 1) == 3 || (held & ~7u) != 0)
        return none;
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    if (held & 2)
        return sequence;
    if (held & 4)
        return letter ? Token{0, 0, Kind::Key, static_cast<int>(code & 31), 0} : any;
    if (held == 1 && code == 9)
        return sequence;
    if (held == 1 && code <= 0x10FFFF)
        code = UpperCase(code);
    if (code == 0)
        return Token{0, 0, Kind::Key, 0, 3};
    if (code < 128)
        return Token{0, 0, Kind::Key, code == 127 ? 8 : static_cast<int>(code), 0};
    return IsKeyChar(code) ? Token{0, 0, Kind::Key, static_cast<int>(code), 0} : none;
}

// ESC O and a final byte: a cursor or function key, or the application
// keypad's character.
Token Ss3Reference(uint8_t final)
{
    static const char keypad[] = "*+,-./0123456789";  // j to y
    if (strchr("ABCDEFGHPQRS", final))
        return Token{0, 0, Kind::Sequence, -1, 0};
    if (final >= 'j' && final <= 'y')
        return Token{0, 0, Kind::Key, keypad[final - 'j'], 0};
    if (final == 'M' || final == 'X')
        return Token{0, 0, Kind::Key, final == 'M' ? 13 : '=', 0};
    return Token{0, 0, Kind::Discard, -1, 0};
}

// The keys of the whole stream. pauseAt[k]: a long pause before byte k.
// Rules: Esc with nothing after it before a pause is Esc; Esc [ params final,
// Esc [ [ letter, Esc O letter, Esc O params final and Esc with a printable
// are sequences, each one key or none, but CSI u and modifyOtherKeys name
// their key (CodedReference) and Esc O names the keypad's (Ss3Reference); Esc
// [ M and the three bytes after it, whatever they are, are dropped; Esc Esc
// before Esc [ or Esc O is that sequence with Alt, an extended key or none,
// and before anything else Esc; a control code or a high byte breaks a
// sequence and starts anew; what arrived of an unfinished sequence before a
// pause is dropped; a printable ASCII byte or a UTF-8 character (none for a
// C1 control) takes the whole characters after it that arrived before the
// next pause and stay in its grapheme cluster, within the decoder's window,
// and gives the first character of their NFC; an invalid part of one is
// dropped; 0 is the extended key 3 and DEL the Backspace 8; every other byte
// is itself. An unfinished key at the end of input gives nothing.
std::vector<Token> Reference(const std::vector<uint8_t>& b, const std::vector<bool>& pauseAt)
{
    std::vector<Token> keys;
    const size_t n = b.size();
    size_t s = 0;
    while (s < n) {
        size_t limit = s + 1;  // bytes before limit are there when wanted
        while (limit < n && !pauseAt[limit])
            ++limit;
        const bool pause = limit < n || pauseAt[n];
        bool unfinished = false;
        auto have = [&](size_t j) {
            if (j < limit)
                return true;
            unfinished = true;
            return false;
        };
        auto token = [&](size_t len, Kind k, int code = -1, uint8_t scan = 0) {
            keys.push_back(Token{s, len, k, code, scan});
            s += len;
        };
        auto printable = [](uint8_t c) { return c >= 0x20 && c <= 0x7E; };
        auto parameter = [](uint8_t c) { return c >= 0x20 && c <= 0x3F; };
        auto finalByte = [](uint8_t c) { return c >= 0x40 && c <= 0x7E; };
        // The sequence Esc [ or Esc O at b[at]: its length and what it gives.
        auto sequence = [&](size_t at) {
            auto make = [&](size_t len, const Token& t) { return Token{at, len, t.K, t.Code, t.Scan}; };
            const Token discard{0, 0, Kind::Discard, -1, 0};
            const Token extended{0, 0, Kind::Sequence, -1, 0};
            if (b[at + 1] == 'O') {
                if (!have(at + 2))
                    return make(2, extended);
                if (b[at + 2] >= '0' && b[at + 2] <= '9') {
                    size_t i = at + 2;
                    while (have(i) && parameter(b[i]))
                        ++i;
                    if (unfinished || !finalByte(b[i]))
                        return make(i - at, discard);
                    return make(i + 1 - at, Token{0, 0, Kind::AnyKey, -1, 0});
                }
                return finalByte(b[at + 2]) ? make(3, Ss3Reference(b[at + 2])) : make(2, extended);
            }
            if (!have(at + 2))
                return make(2, discard);
            if (b[at + 2] == '[') {
                if (!have(at + 3))
                    return make(3, discard);
                return printable(b[at + 3]) ? make(4, extended) : make(3, discard);
            }
            if (b[at + 2] == 'M') {
                size_t i = at + 3;  // the mouse report's three bytes, whatever they are
                while (i < at + 6 && have(i))
                    ++i;
                return make(i - at, discard);
            }
            size_t i = at + 2;
            while (have(i) && parameter(b[i]))
                ++i;
            if (unfinished || !finalByte(b[i]))
                return make(i - at, discard);
            // One too long to wait for is dropped, whatever it names.
            return make(i + 1 - at,
                        i - at >= MaxKeySequence ? extended : CodedReference(b, at + 2, i, b[i]));
        };
        const uint8_t c0 = b[s];
        if (c0 == 27) {
            if (!have(s + 1)) {
                if (!pause)
                    break;
                token(1, Kind::Key, 27);
            } else if (b[s + 1] == '[' || b[s + 1] == 'O') {
                const Token t = sequence(s);
                token(t.Len, t.K, t.Code, t.Scan);
            } else if (b[s + 1] == 27) {
                if (have(s + 2) && (b[s + 2] == '[' || b[s + 2] == 'O')) {
                    const Token t = sequence(s + 1);
                    token(t.Len + 1, t.K == Kind::Discard ? Kind::Discard : Kind::Sequence);
                } else {
                    token(2, Kind::Key, 27);
                }
            } else if (printable(b[s + 1])) {
                token(2, Kind::Sequence);
            } else {
                token(1, Kind::Key, 27);
            }
            if (unfinished && !pause) {
                keys.pop_back();  // the end of input came first
                break;
            }
        } else if (c0 >= 0x80 || printable(c0)) {
            const size_t end = limit < s + KeyWindow ? limit : s + KeyWindow;
            std::vector<uint32_t> chars(1);
            const int len = DecodeUtf8(b.data() + s, static_cast<uint32_t>(end - s), chars[0]);
            if (len == 0) {
                if (!pause && end == limit)
                    break;
                token(end - s, Kind::Discard);
                continue;
            }
            if (len < 0 || (chars[0] >= 0x80 && !IsKeyChar(chars[0]))) {
                token(static_cast<size_t>(len < 0 ? -len : len), Kind::Discard);
                continue;
            }
            size_t at = s + static_cast<size_t>(len);
            GraphemeState state;
            uint32_t prev = chars[0];
            while (at < end && b[at] >= 0x80) {
                uint32_t cp = 0;
                const int next = DecodeUtf8(b.data() + at, static_cast<uint32_t>(end - at), cp);
                if (next <= 0 || IsGraphemeBreak(state, prev, cp))
                    break;
                if (chars.size() < 16)
                    chars.push_back(cp);
                prev = cp;
                at += static_cast<size_t>(next);
            }
            const size_t count = chars.size();
            chars.resize(count * UnicodeDecompositionFactor);
            ComposeNfc(chars.data(), static_cast<uint32_t>(count), static_cast<uint32_t>(chars.size()));
            token(at - s, Kind::Key, static_cast<int>(chars[0]));
        } else if (c0 == 0) {
            token(1, Kind::Key, 0, 3);
        } else if (c0 == 127) {
            token(1, Kind::Key, 8);
        } else {
            token(1, Kind::Key, c0);
        }
    }
    return keys;
}

bool Verbose;

bool IsPlainControl(int c)
{
    return c >= 1 && c <= 31 && c != 8 && c != 27;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Set to list both key streams of each input that is run.
    Verbose = getenv("PLYN_FUZZ_VERBOSE") != nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Arrival> chunks;
    std::vector<uint8_t> stream;
    std::vector<bool> pauseAt{false};
    for (size_t i = 0; i < size;) {
        const uint8_t ctl = data[i++];
        size_t len = ctl & 63;
        if (len > size - i)
            len = size - i;
        chunks.push_back(Arrival{std::vector<uint8_t>(data + i, data + i + len), (ctl & 64) != 0});
        stream.insert(stream.end(), data + i, data + i + len);
        pauseAt.resize(stream.size() + 1, false);
        if (ctl & 64)
            pauseAt[stream.size()] = true;
        i += len;
    }

    const std::vector<FedKey> got = FeedKeys(chunks, true);

    // The pieces do not matter, only the pauses: the same keys when all that
    // comes between two pauses arrives at once, or a byte at a time.
    std::vector<Arrival> joined;
    for (const Arrival& c : chunks) {
        if (joined.empty() || joined.back().Pause)
            joined.push_back(Arrival{{}, false});
        joined.back().Bytes.insert(joined.back().Bytes.end(), c.Bytes.begin(), c.Bytes.end());
        joined.back().Pause = c.Pause;
    }
    CHECK(FeedKeys(joined, true) == got);
    CHECK(FeedKeys(chunks, false) == got);

    // Each result covers exactly one piece of the model, and gives what the
    // piece allows; the input may end inside the last one.
    const std::vector<Token> want = Reference(stream, pauseAt);
    if (Verbose) {
        for (const FedKey& r : got)
            fprintf(stderr, "got  %zu+%zu code %d scan %d\n", r.Start, r.Len, r.Code, r.Scan);
        for (const Token& t : want)
            fprintf(stderr, "want %zu+%zu kind %d code %d\n", t.Start, t.Len, static_cast<int>(t.K),
                    t.Code);
    }
    CHECK(got.size() == want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        const FedKey& r = got[i];
        const Token& t = want[i];
        CHECK(r.Start == t.Start && r.Len == t.Len);
        switch (t.K) {
        case Kind::Key:
            CHECK(r.Code == t.Code && (r.Code != 0 || r.Scan == t.Scan));
            break;
        case Kind::Discard:
            CHECK(r.Code == -1);
            break;
        case Kind::Sequence:
            CHECK(r.Code == -1 || (r.Code == 0 && r.Scan != 0));
            break;
        case Kind::AnyKey:
            break;
        }
        if (stream[r.Start] >= 0x80)
            CHECK(r.Code == -1 || r.Code >= 0x20);  // NFC may make ASCII (U+212A is K)
    }

    // Control codes are never part of a sequence but a mouse report's: every
    // one that was typed elsewhere comes out, in order, and no other control
    // code does (Ctrl-C included) but those a coded key or the keypad names
    // (any that an AnyKey gives is let be).
    std::vector<bool> inReport(stream.size(), false);
    auto reportAt = [&](size_t k, size_t end) {
        return k + 2 < end && stream[k] == 27 && stream[k + 1] == '[' && stream[k + 2] == 'M';
    };
    for (const Token& t : want)
        if (reportAt(t.Start, t.Start + t.Len) || reportAt(t.Start + 1, t.Start + t.Len))  // or Esc before it
            for (size_t k = t.Start; k < t.Start + t.Len; ++k)
                inReport[k] = true;
    std::vector<int> typed, keys;
    size_t single = 0;
    for (const Token& t : want) {
        if (t.Len == 1 && IsPlainControl(stream[t.Start])) {
            typed.push_back(stream[t.Start]);
            ++single;
        } else if (t.Len > 1 && t.K == Kind::Key && IsPlainControl(t.Code)) {
            typed.push_back(t.Code);  // CSI u, modifyOtherKeys, the keypad's Enter
        }
    }
    // Bytes after the last key are an unfinished one the input cut short.
    const size_t covered = want.empty() ? 0 : want.back().Start + want.back().Len;
    size_t loose = 0;
    for (size_t k = 0; k < covered; ++k)
        if (IsPlainControl(stream[k]) && !inReport[k])
            ++loose;
    CHECK(single == loose);
    for (size_t i = 0; i < got.size(); ++i)
        if (IsPlainControl(got[i].Code) && want[i].K != Kind::AnyKey)
            keys.push_back(got[i].Code);
    CHECK(typed == keys);
    return 0;
}
