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
#include "platform/common/cp437.h"
#include "platform/posix/key_decoder.h"

namespace {

using fake::Arrival;
using fake::FedKey;
using fake::FeedKeys;

// What a piece of the stream must give.
enum class Kind { Key, Discard, Sequence };
struct Token {
    size_t Start, Len;
    Kind K;
    int Code;  // Kind::Key
    uint8_t Scan;
};

int HighCode(uint32_t cp)
{
    for (int c = 128; c < 256; ++c)
        if (Cp437Glyph(static_cast<uint8_t>(c)) == cp)
            return c;
    return -1;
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
// event u) or modifyOtherKeys (27 ; modifiers ; code ~): a plain character
// (as if typed alone), Ctrl with a letter, nothing for the rest or for a
// release; Caps Lock and Num Lock (64, 128 of modifiers - 1) do not count.
// Any other sequence is a Sequence.
Token CodedReference(const std::vector<uint8_t>& b, size_t from, size_t to, uint8_t final)
{
    const Token sequence{0, 0, Kind::Sequence, -1, 0};
    const Token none{0, 0, Kind::Discard, -1, 0};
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
    uint32_t code, modifiers, event = 0;
    if (final == 'u') {
        if (fields[0][0].empty())
            return none;
        code = part(0, 0);
        modifiers = part(1, 0);
        event = part(1, 1);
    } else if (final == '~' && fields.size() == 3 && part(0, 0) == 27) {
        code = part(2, 0);
        modifiers = part(1, 0);
    } else {
        return sequence;
    }
    const uint32_t held = modifiers > 1 ? (modifiers - 1) & ~192u : 0;
    if (event == 3)
        return none;
    if (held == 0 && code == 0)
        return Token{0, 0, Kind::Key, 0, 3};
    if (held == 0 && code < 128)
        return Token{0, 0, Kind::Key, code == 127 ? 8 : static_cast<int>(code), 0};
    if (held == 0) {
        const int high = HighCode(code);
        return high >= 128 ? Token{0, 0, Kind::Key, high, 0} : none;
    }
    const bool letter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    return held == 4 && letter ? Token{0, 0, Kind::Key, static_cast<int>(code & 31), 0} : none;
}

// The keys of the whole stream. pauseAt[k]: a long pause before byte k.
// Rules: Esc with nothing after it before a pause is Esc; Esc [ params final,
// Esc [ [ letter, Esc O letter and Esc letter are sequences, each one key or
// none, but CSI u and modifyOtherKeys name their key (CodedReference); Esc
// [ M and the three bytes after it, whatever they are, are dropped; Esc with any other printable is dropped; a control code or a high
// byte breaks a sequence and starts anew; what arrived of an unfinished
// sequence before a pause is dropped; a UTF-8 character gives its code 128 to
// 255 or nothing, an invalid part of one is dropped; 0 is the extended key 3
// and DEL the Backspace 8; every other byte is itself. An unfinished key at
// the end of input gives nothing.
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
        auto letter = [](uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        const uint8_t c0 = b[s];
        if (c0 == 27) {
            if (!have(s + 1)) {
                if (!pause)
                    break;
                token(1, Kind::Key, 27);
            } else if (b[s + 1] == '[') {
                if (!have(s + 2)) {
                    token(2, Kind::Discard);
                } else if (b[s + 2] == '[') {
                    if (!have(s + 3))
                        token(3, Kind::Discard);
                    else if (printable(b[s + 3]))
                        token(4, Kind::Sequence);
                    else
                        token(3, Kind::Discard);
                } else if (b[s + 2] == 'M') {
                    size_t i = s + 3;  // the mouse report's three bytes, whatever they are
                    while (i < s + 6 && have(i))
                        ++i;
                    token(i - s, Kind::Discard);
                } else {
                    size_t i = s + 2;
                    while (have(i) && b[i] >= 0x20 && b[i] <= 0x3F)
                        ++i;
                    if (unfinished || b[i] < 0x40 || b[i] > 0x7E) {
                        token(i - s, Kind::Discard);
                    } else {
                        // One too long to wait for is dropped, whatever it names.
                        const Token coded = i - s >= MaxKeySequence
                                                ? Token{0, 0, Kind::Sequence, -1, 0}
                                                : CodedReference(b, s + 2, i, b[i]);
                        token(i + 1 - s, coded.K, coded.Code, coded.Scan);
                    }
                }
            } else if (b[s + 1] == 'O') {
                if (!have(s + 2))
                    token(2, Kind::Sequence);
                else if (b[s + 2] >= 0x40 && b[s + 2] <= 0x7E)
                    token(3, Kind::Sequence);
                else
                    token(2, Kind::Sequence);
            } else if (letter(b[s + 1])) {
                token(2, Kind::Sequence);
            } else if (printable(b[s + 1])) {
                token(2, Kind::Discard);
            } else {
                token(1, Kind::Key, 27);
            }
            if (unfinished && !pause) {
                keys.pop_back();  // the end of input came first
                break;
            }
        } else if (c0 >= 0x80) {
            uint32_t cp = 0;
            const int len = DecodeUtf8(b.data() + s, static_cast<uint32_t>(limit - s), cp);
            if (len == 0) {
                if (!pause)
                    break;
                token(limit - s, Kind::Discard);
            } else if (len < 0) {
                token(static_cast<size_t>(-len), Kind::Discard);
            } else {
                const int code = HighCode(cp);
                CHECK(code != 3);
                if (code >= 128)
                    token(static_cast<size_t>(len), Kind::Key, code);
                else
                    token(static_cast<size_t>(len), Kind::Discard);
            }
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
        }
        if (stream[r.Start] >= 0x80)
            CHECK(r.Code == -1 || r.Code >= 128);
    }

    // Control codes are never part of a sequence but a mouse report's: every
    // one that was typed elsewhere comes out, in order, and no other control
    // code does (Ctrl-C included) but those a coded key names.
    std::vector<bool> inReport(stream.size(), false);
    for (const Token& t : want)
        if (t.Len > 2 && stream[t.Start] == 27 && stream[t.Start + 1] == '[' && stream[t.Start + 2] == 'M')
            for (size_t k = t.Start; k < t.Start + t.Len; ++k)
                inReport[k] = true;
    std::vector<int> typed, keys;
    size_t single = 0;
    for (const Token& t : want) {
        if (t.Len == 1 && IsPlainControl(stream[t.Start])) {
            typed.push_back(stream[t.Start]);
            ++single;
        } else if (t.Len > 1 && t.K == Kind::Key && IsPlainControl(t.Code)) {
            typed.push_back(t.Code);  // CSI u or modifyOtherKeys
        }
    }
    // Bytes after the last key are an unfinished one the input cut short.
    const size_t covered = want.empty() ? 0 : want.back().Start + want.back().Len;
    size_t loose = 0;
    for (size_t k = 0; k < covered; ++k)
        if (IsPlainControl(stream[k]) && !inReport[k])
            ++loose;
    CHECK(single == loose);
    for (const FedKey& r : got)
        if (IsPlainControl(r.Code))
            keys.push_back(r.Code);
    CHECK(typed == keys);
    return 0;
}
