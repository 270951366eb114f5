// The line reader over any file bytes, any buffer size and any sizes of the
// raw reads, with an optional failing read, by the DOS or the native text
// rules. Input: a buffer-size byte, a byte whose low 4 bits count the read
// sizes that follow, whose bits 4 to 6 vary the calls and whose top bit
// picks the native rules, the read sizes, the number of the read that fails
// (0: none), then the file. Lines are checked against a plain model of the
// rules; by the native rules the file may start with a byte-order mark and
// be UTF-16.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "fuzz_check.h"
#include "base/unicode.h"
#include "platform/common/cp437.h"
#include "platform/common/line_reader.h"
#include "platform/common/text_source.h"
#include "platform/platform.h"

namespace {

// DOS: a line ends at CR, with one LF right after it skipped, or at SUB,
// which ends the file and is never consumed; 80 characters are kept and the
// rest of the line skipped; LF alone is ordinary.
// Native: LF, CR LF and CR each end a line, SUB as for DOS; the whole line
// decides: its valid UTF-8 start composed (NFC) and cut as a stored text
// keeps it (80 columns, whole clusters, the text's room); when what is kept
// so would reach bytes that are not UTF-8, the line's first 80 bytes as
// code page 437 codes instead.
struct Model {
    const std::string Bytes;
    bool Native;
    size_t Pos = 0;

    bool AtEnd() const { return Pos == Bytes.size() || Bytes[Pos] == '\x1A'; }

    bool Stop(char c) const { return c == '\r' || c == '\x1A' || (Native && c == '\n'); }

    std::string ReadLine()
    {
        std::string line;
        while (Pos < Bytes.size() && !Stop(Bytes[Pos]))
            line += Bytes[Pos++];
        if (Pos < Bytes.size() && Bytes[Pos] != '\x1A') {
            const bool cr = Bytes[Pos++] == '\r';
            if (cr && Pos < Bytes.size() && Bytes[Pos] == '\n')
                ++Pos;
        }
        return Native ? Kept(line) : line.substr(0, 80);
    }

    static std::string Utf8Of(const uint32_t* chars, size_t n)
    {
        std::string text;
        for (size_t i = 0; i < n; ++i) {
            uint8_t b[4];
            text.append(reinterpret_cast<const char*>(b), EncodeUtf8(chars[i], b));
        }
        return text;
    }

    static std::string Stored(const std::string& text)
    {
        Text80 t;
        StoreText(t, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
        return std::string(reinterpret_cast<const char*>(t.Ch), t.Len);
    }

    static std::string Kept(const std::string& line)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(line.data());
        const auto n = static_cast<uint32_t>(line.size());
        std::vector<uint32_t> chars;
        uint32_t i = 0;
        while (i < n) {
            uint32_t cp = 0;
            const int k = DecodeUtf8(p + i, n - i, cp);
            if (k <= 0)
                break;
            chars.push_back(cp);
            i += static_cast<uint32_t>(k);
        }
        const auto m = static_cast<uint32_t>(chars.size());
        chars.resize(m * UnicodeDecompositionFactor + 1);
        const int len = ComposeNfc(chars.data(), m, static_cast<uint32_t>(chars.size()));
        CHECK(len >= 0);
        const std::string composed = Utf8Of(chars.data(), static_cast<size_t>(len));
        const std::string kept = Stored(composed);
        uint32_t used = 0;
        FitColumnsUtf8(reinterpret_cast<const uint8_t*>(kept.data()), static_cast<uint32_t>(kept.size()), 80,
                       TextRoom, used);
        if (i == n || kept.size() < composed.size() || used == 80 || kept.size() == TextRoom)
            return kept;
        std::vector<uint32_t> glyphs;
        for (uint32_t j = 0; j < n && j < 80; ++j)
            glyphs.push_back(p[j] < 0x80 ? p[j] : Cp437Glyph(p[j]));
        return Stored(Utf8Of(glyphs.data(), glyphs.size()));
    }
};

// The text the native rules read from a file: a UTF-8 mark dropped; UTF-16
// after its mark as UTF-8, '?' for a lone surrogate and for an odd last
// byte; anything else as it is.
std::string NativeText(const std::string& file)
{
    if (file.rfind("\xEF\xBB\xBF", 0) == 0)
        return file.substr(3);
    const bool le = file.rfind("\xFF\xFE", 0) == 0;
    if (!le && file.rfind("\xFE\xFF", 0) != 0)
        return file;
    std::vector<uint32_t> units;
    for (size_t i = 2; i + 1 < file.size(); i += 2) {
        const auto a = static_cast<uint32_t>(static_cast<uint8_t>(file[i]));
        const auto b = static_cast<uint32_t>(static_cast<uint8_t>(file[i + 1]));
        units.push_back(le ? a | b << 8 : a << 8 | b);
    }
    std::string text;
    auto put = [&](uint32_t cp) {
        uint8_t utf8[4];
        text.append(reinterpret_cast<const char*>(utf8), EncodeUtf8(cp, utf8));
    };
    auto in = [&](size_t k, uint32_t lo, uint32_t hi) {
        return k < units.size() && units[k] >= lo && units[k] <= hi;
    };
    for (size_t k = 0; k < units.size(); ++k) {
        if (in(k, 0xD800, 0xDBFF) && in(k + 1, 0xDC00, 0xDFFF)) {
            put(0x10000 + ((units[k] - 0xD800) << 10) + (units[k + 1] - 0xDC00));
            ++k;
        } else {
            put(in(k, 0xD800, 0xDFFF) ? '?' : units[k]);
        }
    }
    if (file.size() % 2 == 1)
        put('?');
    return text;
}

struct Setup {
    uint32_t Cap;
    std::vector<uint32_t> Sizes;
    uint32_t FailAt;
    uint8_t Calls;
    bool Native;
    std::string File;
};

// The raw reads of the direct run.
struct Source {
    const Setup* S;
    const uint8_t* Buf;
    size_t Pos = 0;
    uint32_t Reads = 0;
    bool SawEnd = false;
};

int Fill(void* ctx, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    Source& src = *static_cast<Source*>(ctx);
    // Through the native rules' source the raw reads fill buffers of its own.
    CHECK(src.S->Native || (buf == src.Buf && cap == src.S->Cap));
    CHECK(!src.SawEnd);  // no read after the end was seen
    ++src.Reads;
    if (src.Reads == src.S->FailAt)
        return 5;
    size_t want = cap;
    if (!src.S->Sizes.empty()) {
        const uint32_t size = src.S->Sizes[(src.Reads - 1) % src.S->Sizes.size()];
        want = size == 0 ? 1 : size < cap ? size : cap;
    }
    const size_t left = src.S->File.size() - src.Pos;
    if (want > left)
        want = left;
    src.S->File.copy(reinterpret_cast<char*>(buf), want, src.Pos);
    src.Pos += want;
    got = static_cast<uint32_t>(want);
    src.SawEnd = got == 0;
    return 0;
}

// Runs the pager's calls (and some it never makes) against the model.
// atEnd(bool&) and readLine(Text80&) return 0 or an error; reads() counts
// the raw reads so far.
template <class AtEndFn, class ReadLineFn, class ReadsFn>
void Drive(const Setup& s, AtEndFn atEnd, ReadLineFn readLine, ReadsFn reads)
{
    Model model{s.Native ? NativeText(s.File) : s.File, s.Native};
    // An error must come from the failing read, and only from it.
    auto failed = [&](int err) {
        const bool hit = s.FailAt != 0 && reads() >= s.FailAt;
        CHECK((err != 0) == hit);
        return err != 0;
    };
    uint32_t state = s.Calls * 2654435761u + 1;
    size_t extra = 0;
    for (size_t step = 0; step <= model.Bytes.size() + 2; ++step) {
        state = state * 1103515245u + 12345u;
        const uint32_t roll = state >> 28;
        // Mostly AtEnd then ReadLine, as the pager does; sometimes AtEnd
        // twice, sometimes ReadLine alone.
        const int atEndCalls = roll < 11 ? 1 : roll < 14 ? 2 : 0;
        for (int i = 0; i < atEndCalls; ++i) {
            bool end = false;
            if (failed(atEnd(end)))
                return;
            CHECK(end == model.AtEnd());
        }
        if (model.AtEnd() && ++extra > 2)
            return;
        Text80 line;
        line.Len = 0xFF;
        if (failed(readLine(line)))
            return;
        CHECK(line.Len <= TextRoom);
        const std::string want = model.ReadLine();
        CHECK(std::string(reinterpret_cast<const char*>(line.Ch), line.Len) == want);
    }
    CHECK(false);  // every line consumes a byte: the end must come first
}

size_t NaiveStop(const uint8_t* p, size_t n, bool lf)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] == 13 || p[i] == 26 || (lf && p[i] == 10))
            return i;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    Setup s;
    static const uint32_t bigCaps[4] = {256, 1024, 4096, 1 << 17};
    s.Cap = data[0] < 192 ? data[0] + 1u : bigCaps[data[0] & 3];
    s.Calls = static_cast<uint8_t>((data[1] >> 4) & 7);
    s.Native = (data[1] & 0x80) != 0;
    size_t pos = 2;
    const size_t sizes = data[1] & 15;
    for (size_t i = 0; i < sizes && pos < size; ++i)
        s.Sizes.push_back(data[pos++]);
    s.FailAt = pos < size ? data[pos++] : 0;
    s.File.assign(reinterpret_cast<const char*>(data + pos), size - pos);

    const auto* bytes = reinterpret_cast<const uint8_t*>(s.File.data());
    for (size_t off = 0; off <= s.File.size() && off < 9; ++off) {
        const auto n = static_cast<uint32_t>(s.File.size() - off);
        CHECK(FindLineStop(bytes + off, n) == NaiveStop(bytes + off, n, false));
        CHECK(FindStop<true>(bytes + off, n) == NaiveStop(bytes + off, n, true));
    }

    // The reader itself, over a buffer of exactly Cap bytes.
    {
        std::unique_ptr<uint8_t[]> buf(new uint8_t[s.Cap]);
        Source src{&s, buf.get()};
        LineReader r;
        if (s.Native)
            StartNativeText(r, Fill, &src, buf.get(), s.Cap);
        else
            ReaderStart(r, Fill, &src, buf.get(), s.Cap);
        Drive(
            s, [&](bool& end) { return ReaderAtEndFast(r, end); },
            [&](Text80& line) { return s.Native ? ReadNativeLine(r, line) : ReadDosLine(r, line); },
            [&] { return src.Reads; });
    }

    // The same through the fake platform's text-file services.
    fake::Reset();
    fake::SetFile("Read.Me", s.File);
    fake::SetBufferSize(s.Cap);
    fake::SetReadSizes(s.Sizes);
    fake::FailRead(s.FailAt);
    fake::SetNativeText(s.Native);
    Text80 name;
    StoreText(name, "READ.ME");
    CHECK(OpenText(name) == 0);
    if (s.Cap <= 65536)
        Drive(s, AtEnd, ReadLine80, fake::RawReads);
    CHECK(CloseText() == 0);
    CHECK(CloseText() == IoNotOpen);
    return 0;
}
