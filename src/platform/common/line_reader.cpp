// The reader and the DOS text rules: a line ends at CR, with one LF right
// after it, or at SUB, which ends the file.
#include "platform/common/line_reader.h"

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
    r.Skipping = false;
}

int ReaderFill(LineReader& r)
{
    uint32_t got = 0;
    if (r.Fill(r.Ctx, r.Buf, r.Cap, got) != 0)
        return IoReadFailed;
    r.Pos = 0;
    r.End = got;
    if (got == 0)
        r.Eof = true;
    return 0;
}

int ReaderAtEnd(LineReader& r, bool& atEnd)
{
    if (const int err = ReaderRefill(r))
        return err;
    atEnd = r.Pos == r.End || r.Buf[r.Pos] == CodeSub;
    return 0;
}

uint32_t FindLineStop(const uint8_t* p, uint32_t n)
{
    return FindStop<false>(p, n);
}

namespace {

// The codes a line keeps by the DOS rules, a text's room on DOS; the native
// builds, which run these rules only under test, keep as many.
constexpr uint32_t DosKept = TextColumns;

#if defined(PLYN_VECTOR_SCAN)
// The usual line, its stop within 80 and its CR LF both buffered: one pass,
// one fixed-size copy. False leaves r untouched for the general way.
inline bool ReadShortDosLine(LineReader& r, Text80& line)
{
    constexpr uint32_t Look = 96;  // 80 characters, the stop and the LF, in whole lanes
    if (r.End - r.Pos < Look)
        return false;
    const uint8_t* p = r.Buf + r.Pos;
    uint32_t stop = Look;
    for (uint32_t i = 0; i < Look; i += 16) {
        const Halves h = Stops<false>(p + i);
        if ((h[0] | h[1]) != 0) {
            stop = i + FirstLane(h);
            break;
        }
    }
    if (stop > DosKept)
        return false;
    __builtin_memcpy(line.Ch, p, DosKept);
    line.Len = static_cast<TextSize>(stop);
    if (p[stop] == CodeSub) {
        r.Pos += stop;  // SUB ends the file and stays
        return true;
    }
    r.Pos += stop + 1 + (p[stop + 1] == CodeLf ? 1 : 0);
    return true;
}
#endif

// Any line, wherever its stop and its CR LF fall.
int ReadAnyDosLine(LineReader& r, Text80& line)
{
    uint32_t n = 0;
    const int err = GatherToStop<false>(r, line.Ch, DosKept, n);
    line.Len = static_cast<TextSize>(n);
    if (err != 0)
        return err;
    if (const int skipErr = SkipToStop<false>(r))
        return skipErr;
    if (r.Pos == r.End || r.Buf[r.Pos] == CodeSub)
        return 0;  // the physical end, or SUB, which ends the file and stays
    ++r.Pos;       // the CR
    if (const int refillErr = ReaderRefill(r))
        return refillErr;
    if (r.Pos < r.End && r.Buf[r.Pos] == CodeLf)
        ++r.Pos;
    return 0;
}

} // namespace

int ReadDosLine(LineReader& r, Text80& line)
{
#if defined(PLYN_VECTOR_SCAN)
    if (ReadShortDosLine(r, line))
        return 0;
#endif
    return ReadAnyDosLine(r, line);
}
