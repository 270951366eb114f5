// The renderer and the line reader look at 16 bytes at once where the
// processor has vectors (SSE2, arm64) and a word or a byte at a time
// elsewhere. Whichever this build compiled, it must agree with the plain
// byte-by-byte rule on every length the wide steps split differently, with
// every code at every place.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "platform/common/line_reader.h"
#include "base/unicode.h"
#include "platform/common/line_scan.h"
#include "platform/common/plain_text.h"
#include "platform/common/shown_char.h"
#include "platform/posix/layer.h"

namespace {

std::string Render(const std::vector<uint8_t>& in, bool utf8)
{
    std::vector<uint8_t> out(in.size() * MaxRenderedBytes + 1);
    const uint32_t n = RenderText(in.data(), static_cast<uint32_t>(in.size()), utf8, out.data());
    return std::string(out.begin(), out.begin() + n);
}

// Printable text that is not one byte repeated, so a copy from the wrong
// place shows.
std::vector<uint8_t> Plain(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(' ' + (i * 7) % 95);
    return v;
}

// Printable text of every length up to maxLen, as it is and with each code
// at each place: f(text, at, code), where at is the text's length for the
// text as it is.
template <class F>
void EachCodeAtEachPlace(uint32_t maxLen, F f)
{
    for (uint32_t len = 0; len <= maxLen; ++len) {
        for (uint32_t at = 0; at <= len; ++at) {
            for (int code = 0; code < 256; ++code) {
                if (at == len && code != 0)
                    break;  // once with no code changed
                std::vector<uint8_t> text = Plain(len);
                if (at < len)
                    text[at] = static_cast<uint8_t>(code);
                f(text, at, code);
            }
        }
    }
}

// One piece of text within printable ASCII and what it shows as, in UTF-8
// and in plain ASCII.
struct RenderCase {
    std::string In;
    std::string Utf8;
    std::string Ascii;
};

const RenderCase RenderCases[] = {
    {"\x01", "\u263A", "?"},         {"\x1B", "\u2190", "?"},
    {"\x7F", "\u2302", "?"},         {"\r", "\r", "\r"},
    {"\n", "\n", "\n"},             {"\b", "\b", "\b"},
    {"\a", "\a", "\a"},             {"\u00E9", "\u00E9", "?"},
    {"e\u0301", "e\u0301", "e?"},    {"\u4E2D", "\u4E2D", "?"},
    {"\U0001F600", "\U0001F600", "?"}, {"\u0085", "?", "?"},
    {"\u202E", "?", "?"},             {"\xFF", "?", "?"},
    {"\xE2\x80", "?", "?"},          {"\xC3\xA9\x80", "\u00E9?", "??"},
};

TEST(VectorScan, RenderingMatchesThePlainRule)
{
    // Up to three 16-byte steps and the tails, which overlap, around them;
    // each piece at each place among them.
    for (const bool utf8 : {false, true}) {
        for (size_t len = 0; len <= 100; ++len) {
            const std::vector<uint8_t> plain = Plain(len);
            ASSERT_EQ(Render(plain, utf8), std::string(plain.begin(), plain.end())) << "plain text of " << len;
        }
        for (const RenderCase& c : RenderCases) {
            for (size_t len = 0; len <= 48; ++len) {
                for (size_t at = 0; at <= len; ++at) {
                    const std::vector<uint8_t> plain = Plain(len);
                    std::vector<uint8_t> in(plain.begin(), plain.begin() + static_cast<long>(at));
                    in.insert(in.end(), c.In.begin(), c.In.end());
                    in.insert(in.end(), plain.begin() + static_cast<long>(at), plain.end());
                    const std::string want = std::string(plain.begin(), plain.begin() + static_cast<long>(at)) +
                                             (utf8 ? c.Utf8 : c.Ascii) +
                                             std::string(plain.begin() + static_cast<long>(at), plain.end());
                    ASSERT_EQ(Render(in, utf8), want) << c.Utf8 << " at " << at << " of " << len
                                                      << (utf8 ? ", UTF-8" : ", ASCII");
                }
            }
        }
    }
}

TEST(VectorScan, PlainCopyMatchesThePlainRule)
{
    // Plain text is found so, and copied, whatever its length. Any text is
    // copied within its own bytes (a sanitized build sees a step outside);
    // a stored text is copied in whole lanes and found plain or not by its
    // first Len codes only: what lies past them (here codes that are never
    // plain) must not count.
    EachCodeAtEachPlace(80, [](const std::vector<uint8_t>& text, uint32_t at, int code) {
        const auto len = static_cast<uint32_t>(text.size());
        const bool printable = at == len || (code >= 32 && code < 127);
        std::vector<uint8_t> exact(len);
        ASSERT_EQ(CopyIfPrintable(text.data(), len, exact.data()), printable)
            << "code " << code << " at " << at << " of " << len;
        if (printable) {
            ASSERT_EQ(exact, text) << "copy of " << len;
        }
        Text80 t;
        t.Len = static_cast<TextSize>(len);
        std::fill(std::begin(t.Ch), std::end(t.Ch), uint8_t{0xFF});
        std::copy(text.begin(), text.end(), t.Ch);
        uint8_t out[96];
        ASSERT_EQ(CopyLanesIfPrintable(t.Ch, len, out), printable)
            << "code " << code << " at " << at << " of " << len;
        if (printable) {
            ASSERT_TRUE(std::equal(t.Ch, t.Ch + len, out)) << "copy of " << len;
        }
    });
}

uint32_t PlainLineStop(const std::vector<uint8_t>& p)
{
    for (uint32_t i = 0; i < p.size(); ++i)
        if (p[i] == 13 || p[i] == 26)
            return i;
    return static_cast<uint32_t>(p.size());
}

TEST(VectorScan, LineStopMatchesThePlainRule)
{
    // Bytes one bit or one high bit away from CR and SUB must not stop it.
    const uint8_t nearMiss[] = {12, 14, 25, 27, 13 | 0x80, 26 | 0x80, 13 ^ 0x10, 26 ^ 0x10, 0, 255};
    // Past two 64-byte steps, so the fast run, the 16-byte steps and the tail
    // each meet the stop.
    for (uint32_t len = 0; len <= 200; ++len) {
        for (const uint8_t fill : nearMiss) {
            std::vector<uint8_t> p(len, fill);
            ASSERT_EQ(FindLineStop(p.data(), len), len) << "no stop in " << len << " of " << int{fill};
            for (const uint8_t stop : {uint8_t{13}, uint8_t{26}}) {
                for (uint32_t at = 0; at < len; ++at) {
                    p.assign(len, fill);
                    p[at] = stop;
                    if (at + 1 < len)
                        p[len - 1] = stop;  // a later stop must not win
                    ASSERT_EQ(FindLineStop(p.data(), len), PlainLineStop(p))
                        << int{stop} << " at " << at << " of " << len << " in " << int{fill};
                }
            }
        }
    }
}

// Plain text skips decoding on its way to the screen, so what passes for it
// must be shown as it is and be left alone by NFC, on either side of any
// other character; a form that is not UTF-8 never passes.
TEST(PlainText, OnlyCharactersThatNeedNoWork)
{
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        uint8_t b[4];
        const uint32_t n = EncodeUtf8(cp, b);
        if (PlainLength(b, n) != n)
            continue;
        ASSERT_EQ(ShownChar(cp), cp) << std::hex << cp;
        ASSERT_EQ(CombiningClass(cp), 0) << std::hex << cp;
        ASSERT_TRUE(IsQuickNfcUtf8(b, n)) << std::hex << cp;
    }
    const std::string notPlain[] = {
        "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xC3",
        "\xE4\xB8", "\xC3\x28", "\x80", "\xC2\x85", "\xCC\x81", "\x01", "\x7F",
    };
    for (const std::string& s : notPlain) {
        const auto* p = reinterpret_cast<const uint8_t*>(s.data());
        EXPECT_EQ(PlainLength(p, static_cast<uint32_t>(s.size())), 0u) << testing::PrintToString(s);
    }
    const std::string mixed = "\u0414\u0430 \u4E2D\u00E9e\u0301";
    EXPECT_EQ(PlainLength(reinterpret_cast<const uint8_t*>(mixed.data()), static_cast<uint32_t>(mixed.size())),
              mixed.size() - 2);  // all but the mark
}

// The lanes must find the plain start a character at a time would, in
// text of every kind of character, cut anywhere, whatever runs of leads
// the texts before have taught them.
TEST(PlainText, LanesAgreeWithCharacters)
{
    const std::string pieces[] = {
        "a", " ", "0", "\u0434", "\u0451", "\u00E9", "\u0153", "\u017C", "\u03C0", "\u4E2D", "\u9F8D",
        "\uD55C", "\u304B",  // kana: its lead's blocks are not all plain
        "\u0301", "\u0085", "\u0387", "\u00A0", "\xF0\x9F\x98\x80", "\x80", "\xD0", "\xE4\xB8", "\xC0\x80",
        "\xED\xA0\x80", "\r", "\x7F", "\x01",
    };
    constexpr size_t Plain = 13;  // the pieces before are plain; the rest are rare
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const size_t rare = random() % 4 == 0 ? std::size(pieces) : Plain;
        const size_t pick = random() % 3 == 0 ? 5 : Plain;  // now and then ASCII and Cyrillic alone
        while (text.size() < 120)
            text += pieces[random() % 8 == 0 ? random() % rare : random() % pick];
        const std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<long>(random() % 121));
        const auto n = static_cast<uint32_t>(bytes.size());
        uint32_t want = 0;
        while (want < n) {
            const uint32_t k = PlainCharLength(bytes.data() + want, n - want);
            if (k == 0)
                break;
            want += k;
        }
        ASSERT_EQ(PlainLength(bytes.data(), n), want) << testing::PrintToString(bytes);
    }
}

// A stored text is copied as it is only when the renderer would send it so,
// whatever its record holds past its length.
TEST(PlainText, StoredTextCopiedOnlyAsShown)
{
    const std::string chars[] = {
        "a", " ", "\u0434", "\u00E9", "\u0153", "\u4E2D", "\u304B", "\u00A0", "\u0085", "\u0301", "\x01", "\x7F",
        "\xF0\x9F\x98\x80",
    };
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const size_t len = random() % 100;
        while (text.size() < len)
            text += chars[random() % 4 == 0 ? random() % std::size(chars) : random() % 6];
        Text80 t;
        std::fill(std::begin(t.Ch), std::end(t.Ch), uint8_t{1});
        std::copy(text.begin(), text.end(), t.Ch);
        t.Len = static_cast<TextSize>(text.size());
        // Learned runs, as the reader of a file of such text leaves them.
        PlainLength(t.Ch, t.Len);
        uint8_t out[TextRoom + 16];
        if (CopyLanesIfPlain(t.Ch, t.Len, out)) {
            const std::vector<uint8_t> in(t.Ch, t.Ch + t.Len);
            ASSERT_EQ(std::string(out, out + t.Len), text);
            ASSERT_EQ(Render(in, true), text);
        }
    }
}

// The bytes of one line read by the native rules from memory, all at once.
struct MemoryFile {
    std::vector<uint8_t> Bytes;
    bool Given = false;
};

int FillFromMemory(void* ctx, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    auto& f = *static_cast<MemoryFile*>(ctx);
    got = 0;
    if (!f.Given && f.Bytes.size() <= cap) {
        std::copy(f.Bytes.begin(), f.Bytes.end(), buf);
        got = static_cast<uint32_t>(f.Bytes.size());
    }
    f.Given = true;
    return 0;
}

TEST(VectorScan, NativeLineMatchesThePlainRule)
{
    // The one-pass read of a printable line must hand any other code, DEL
    // included, to the general rules: one byte of 128 or more is no UTF-8,
    // so the line is its bytes up to the first CR, LF or SUB, cut to 80, as
    // code page 437 (unless the byte is past the cut), and the CR LF after
    // it is consumed.
    EachCodeAtEachPlace(81, [](const std::vector<uint8_t>& text, uint32_t at, int code) {
        const auto len = static_cast<uint32_t>(text.size());
        MemoryFile f;
        f.Bytes = text;
        f.Bytes.insert(f.Bytes.end(), {13, 10});
        f.Bytes.resize(f.Bytes.size() + 100, 'x');  // the next line, buffered
        std::vector<uint8_t> buf(1024);
        LineReader r{};
        ReaderStart(r, FillFromMemory, &f, buf.data(), static_cast<uint32_t>(buf.size()));
        bool end = false;
        ASSERT_EQ(ReaderAtEnd(r, end), 0);
        Text80 line;
        ASSERT_EQ(ReadNativeLine(r, line), 0);
        const bool stop = at < len && (code == 13 || code == 10 || code == 26);
        const size_t kept = std::min<size_t>(stop ? at : len, 80);
        std::vector<uint8_t> want(kept * 3);
        want.resize(code >= 128 && at < kept ? Cp437ToUtf8(text.data(), static_cast<uint32_t>(kept), want.data())
                                             : kept);
        if (code < 128 || at >= kept)
            std::copy(text.begin(), text.begin() + static_cast<long>(kept), want.begin());
        ASSERT_EQ(std::string(line.Ch, line.Ch + line.Len), std::string(want.begin(), want.end()))
            << "code " << code << " at " << at << " of " << len;
        if (stop)
            return;
        ASSERT_EQ(ReadNativeLine(r, line), 0);
        ASSERT_EQ(std::string(line.Ch, line.Ch + line.Len), std::string(80, 'x'))
            << "after code " << code << " at " << at << " of " << len;
    });
}

} // namespace
