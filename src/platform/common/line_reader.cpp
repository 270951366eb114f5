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

using Word = unsigned long;  // the machine's natural width: 64 bits on x86-64, 32 on DOS

constexpr Word Repeat(uint8_t b)
{
    return static_cast<Word>(~Word{0}) / 0xFF * b;
}

// Nonzero when some byte of x is zero.
constexpr Word HasZeroByte(Word x)
{
    return (x - Repeat(0x01)) & ~x & Repeat(0x80);
}

} // namespace

void ReaderStart(LineReader& r, int (*fill)(void*, uint8_t*, uint32_t, uint32_t&), void* ctx,
                 uint8_t* buf, uint32_t cap)
{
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
    // A word at a time through long lines: the skip of a huge line runs at
    // memory speed.
    for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
        Word w;
        __builtin_memcpy(&w, p + i, sizeof w);
        if (HasZeroByte(w ^ Repeat(CodeCr)) | HasZeroByte(w ^ Repeat(CodeSub)))
            break;
    }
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

int ReaderReadLine(LineReader& r, Text80& line)
{
    line.Len = 0;
    // Keep up to 80 characters before the stop.
    for (;;) {
        if (const int err = Refill(r))
            return err;
        if (r.Pos == r.End)
            return 0;  // physical end
        const uint32_t avail = r.End - r.Pos;
        const uint32_t stop = FindLineStop(r.Buf + r.Pos, avail);
        const uint32_t room = sizeof line.Ch - line.Len;
        const uint32_t take = stop < room ? stop : room;
        for (uint32_t i = 0; i < take; ++i)
            line.Ch[line.Len + i] = r.Buf[r.Pos + i];
        line.Len = static_cast<uint8_t>(line.Len + take);
        r.Pos += take;
        if (take < avail && (stop == take))
            break;  // at the CR or SUB
        if (line.Len == sizeof line.Ch)
            break;  // full: skip to the stop
    }
    // Skip the rest of the line up to the CR or SUB.
    for (;;) {
        if (const int err = Refill(r))
            return err;
        if (r.Pos == r.End)
            return 0;
        const uint32_t avail = r.End - r.Pos;
        const uint32_t stop = FindLineStop(r.Buf + r.Pos, avail);
        r.Pos += stop;
        if (stop < avail)
            break;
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
