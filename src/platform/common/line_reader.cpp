#include "platform/common/line_reader.h"

#include "platform/platform.h"

namespace {

// Makes at least one byte available unless the file has ended.
int Refill(LineReader& r)
{
    if (r.Pos < r.End || r.Eof)
        return 0;
    uint32_t got = 0;
    if (r.Fill(r.Ctx, r.Buf, r.Cap, got) != 0)
        return IoReadFailed;
    r.Pos = 0;
    r.End = got;
    if (got == 0)
        r.Eof = true;
    return 0;
}

#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PLYN_VECTOR_SCAN 1
// Sixteen bytes at once in the compiler's own vector types (no intrinsics).
typedef uint8_t Lanes __attribute__((vector_size(16)));
typedef unsigned long long Halves __attribute__((vector_size(16)));

constexpr Lanes Splat(uint8_t b)
{
    return Lanes{b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b};
}

// 0xFF in every lane that holds CR or SUB.
inline Halves Stops(const uint8_t* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    const auto hit = (v == Splat(CodeCr)) | (v == Splat(CodeSub));
    Halves h;
    __builtin_memcpy(&h, &hit, sizeof h);
    return h;
}
#else
using Word = unsigned long;  // the machine's natural width, 32 bits on DOS

constexpr Word Repeat(uint8_t b)
{
    return static_cast<Word>(~Word{0}) / 0xFF * b;
}

// Nonzero when some byte of x is zero.
constexpr Word HasZeroByte(Word x)
{
    return (x - Repeat(0x01)) & ~x & Repeat(0x80);
}
#endif

} // namespace

void ReaderStart(LineReader& r, int (*fill)(void*, uint8_t*, uint32_t, uint32_t&), void* ctx,
                 uint8_t* buf, uint32_t cap, TextRules rules)
{
    r.Rules = rules;
    r.Fill = fill;
    r.Ctx = ctx;
    r.Buf = buf;
    r.Cap = cap;
    r.Pos = 0;
    r.End = 0;
    r.Eof = false;
}

uint32_t FindLineStop(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
#if defined(PLYN_VECTOR_SCAN)
    // Through long lines 64 bytes a step, so a huge line is skipped at
    // memory speed; then the exact place within 16.
    for (; i + 64 <= n; i += 64) {
        const Halves any = Stops(p + i) | Stops(p + i + 16) | Stops(p + i + 32) | Stops(p + i + 48);
        if ((any[0] | any[1]) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        const Halves h = Stops(p + i);
        if (h[0] != 0)
            return i + static_cast<uint32_t>(__builtin_ctzll(h[0])) / 8;
        if (h[1] != 0)
            return i + 8 + static_cast<uint32_t>(__builtin_ctzll(h[1])) / 8;
    }
#else
    // A word at a time through long lines.
    for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
        Word w;
        __builtin_memcpy(&w, p + i, sizeof w);
        if (HasZeroByte(w ^ Repeat(CodeCr)) | HasZeroByte(w ^ Repeat(CodeSub)))
            break;
    }
#endif
    for (; i < n; ++i)
        if (p[i] == CodeCr || p[i] == CodeSub)
            return i;
    return n;
}

int ReaderAtEnd(LineReader& r, bool& atEnd)
{
    if (const int err = Refill(r))
        return err;
    atEnd = r.Pos == r.End || r.Buf[r.Pos] == CodeSub;
    return 0;
}

#if defined(PLYN_VECTOR_SCAN)
namespace {

// The usual line, its stop within 80 and its CR LF both buffered: one pass,
// one fixed-size copy. False leaves r untouched for the general way.
inline bool ReadShortLine(LineReader& r, Text80& line)
{
    constexpr uint32_t Look = 96;  // 80 characters, the stop and the LF, in whole lanes
    if (r.End - r.Pos < Look)
        return false;
    const uint8_t* p = r.Buf + r.Pos;
    uint32_t stop = Look;
    for (uint32_t i = 0; i < Look; i += 16) {
        const Halves h = Stops(p + i);
        if (h[0] != 0) {
            stop = i + static_cast<uint32_t>(__builtin_ctzll(h[0])) / 8;
            break;
        }
        if (h[1] != 0) {
            stop = i + 8 + static_cast<uint32_t>(__builtin_ctzll(h[1])) / 8;
            break;
        }
    }
    if (stop > sizeof line.Ch)
        return false;
    __builtin_memcpy(line.Ch, p, sizeof line.Ch);
    line.Len = static_cast<uint8_t>(stop);
    if (p[stop] == CodeSub) {
        r.Pos += stop;  // SUB ends the file and stays
        return true;
    }
    r.Pos += stop + 1 + (p[stop + 1] == CodeLf ? 1 : 0);
    return true;
}

} // namespace
#endif

namespace {

// Any line, wherever its stop and its CR LF fall.
#if defined(PLYN_VECTOR_SCAN)
__attribute__((noinline))  // so the short case saves no registers
#endif
int ReadAnyLine(LineReader& r, Text80& line)
{
    line.Len = 0;
    // Keep up to 80 characters before the stop, looking no further.
    for (;;) {
        if (const int err = Refill(r))
            return err;
        if (r.Pos == r.End)
            return 0;  // physical end
        const uint32_t avail = r.End - r.Pos;
        const uint32_t room = sizeof line.Ch - line.Len;
        const uint32_t look = avail < room ? avail : room;
        const uint32_t stop = FindLineStop(r.Buf + r.Pos, look);
        __builtin_memcpy(line.Ch + line.Len, r.Buf + r.Pos, stop);
        line.Len = static_cast<uint8_t>(line.Len + stop);
        r.Pos += stop;
        if (stop < look || line.Len == sizeof line.Ch)
            break;
    }
    // Skip the rest of the line up to the CR or SUB.
    while (r.Pos == r.End || (r.Buf[r.Pos] != CodeCr && r.Buf[r.Pos] != CodeSub)) {
        if (const int err = Refill(r))
            return err;
        if (r.Pos == r.End)
            return 0;
        r.Pos += FindLineStop(r.Buf + r.Pos, r.End - r.Pos);
    }
    if (r.Buf[r.Pos] == CodeSub)
        return 0;  // SUB ends the file and stays
    ++r.Pos;       // the CR
    if (const int err = Refill(r))
        return err;
    if (r.Pos < r.End && r.Buf[r.Pos] == CodeLf)
        ++r.Pos;
    return 0;
}

} // namespace

int ReaderReadLine(LineReader& r, Text80& line)
{
#if defined(PLYN_VECTOR_SCAN)
    if (ReadShortLine(r, line))
        return 0;
#endif
    return ReadAnyLine(r, line);
}
