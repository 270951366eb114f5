// The key decoder over any byte stream, arriving in any pieces, with long
// pauses anywhere. Input: records of one control byte (low 6 bits: how many
// bytes arrive together; bit 6: a pause longer than the escape wait follows)
// and then those bytes. The decoder is driven as the keyboard drives it and
// checked against a plain model of where each key begins and ends.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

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

// The keys of the whole stream. pauseAt[k]: a long pause before byte k.
// Rules: Esc with nothing after it before a pause is Esc; Esc [ params final,
// Esc [ [ letter, Esc O letter and Esc letter are sequences, each one key or
// none; Esc with any other printable is dropped; a control code or a high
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
                } else {
                    size_t i = s + 2;
                    while (have(i) && b[i] >= 0x20 && b[i] <= 0x3F)
                        ++i;
                    if (!unfinished && b[i] >= 0x40 && b[i] <= 0x7E)
                        token(i + 1 - s, Kind::Sequence);
                    else
                        token(i - s, Kind::Discard);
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

    // Control codes are never part of a sequence: every one that was typed
    // comes out, in order, and no other control code does (Ctrl-C included).
    std::vector<int> typed, keys;
    for (const uint8_t c : stream)
        if (IsPlainControl(c))
            typed.push_back(c);
    for (const FedKey& r : got)
        if (IsPlainControl(r.Code))
            keys.push_back(r.Code);
    CHECK(typed == keys);
    return 0;
}
