// The native text rules: LF, CR LF and CR each end a line, SUB ends the
// file. Up to 80 characters of a line are kept, as characters when the kept
// part is valid UTF-8 and as bytes otherwise, so the first 320 bytes of a
// line (80 characters of UTF-8 at most) are gathered before deciding; the
// rest of the line is skipped.
#include "platform/common/cp437.h"
#include "platform/common/line_reader.h"

namespace {

constexpr uint32_t KeptChars = sizeof(Text80::Ch);
constexpr uint32_t GatherBytes = KeptChars * 4;

// The kept part of a line from its first n bytes: up to 80 characters when
// they are valid UTF-8, each its code page 437 code or '?' (a letter and a
// combining mark that code page 437 has as one letter are one character);
// otherwise up to 80 bytes as they are. Only the characters kept decide.
void KeepLine(const uint8_t* p, uint32_t n, Text80& line)
{
    uint32_t len = n < KeptChars ? n : KeptChars;
    // The byte after the 80th too: a mark there joins the 80th character.
    const uint32_t look = n > KeptChars ? KeptChars + 1 : n;
    uint8_t high = 0;
    for (uint32_t i = 0; i < look; ++i)
        high |= p[i];
    if (high < 0x80) {  // plain ASCII: characters and bytes agree
        __builtin_memcpy(line.Ch, p, len);
        line.Len = static_cast<uint8_t>(len);
        return;
    }
    len = 0;
    uint32_t i = 0;
    uint32_t cp = 0;
    while (i < n && len < KeptChars) {
        // Within 320 bytes a character that starts among the first 80 is
        // whole, and so is a mark after an 80th that is a letter; one cut
        // short ends at the line's end, and is invalid.
        const int k = DecodeUtf8(p + i, n - i, cp);
        if (k <= 0) {
            len = n < KeptChars ? n : KeptChars;
            __builtin_memcpy(line.Ch, p, len);
            line.Len = static_cast<uint8_t>(len);
            return;
        }
        i += static_cast<uint32_t>(k);
        len = AddCp437(cp, line.Ch, len);
    }
    if (i < n && DecodeUtf8(p + i, n - i, cp) > 0)
        JoinMark(cp, line.Ch, len);
    line.Len = static_cast<uint8_t>(len);
}

// After the line's own bytes: consumes its line end. SUB stays, ending the
// file; an LF right after a CR is part of the same line end, also when it
// comes with the next fill.
int TakeLineEnd(LineReader& r)
{
    if (r.Pos == r.End || r.Buf[r.Pos] == CodeSub)
        return 0;
    if (r.Buf[r.Pos++] == CodeLf)
        return 0;
    if (const int err = ReaderRefill(r))
        return err;
    if (r.Pos < r.End && r.Buf[r.Pos] == CodeLf)
        ++r.Pos;
    return 0;
}

#if defined(PLYN_VECTOR_SCAN)
// The usual line, printable ASCII with its stop within 80 and its line end
// buffered: one pass that copies each lane it looks at. False leaves r
// untouched (line may hold some of the lanes; the slow path rewrites it).
// The first byte that is not printable (DEL included, which shows as a
// glyph) must be the line's stop.
inline bool ReadPlainNativeLine(LineReader& r, Text80& line)
{
    constexpr uint32_t Look = KeptChars + 2;  // 80 characters, the stop and an LF
    const uint32_t pos = r.Pos;  // kept: the stores to line may be anywhere
    if (r.End - pos < Look)
        return false;
    const uint8_t* p = r.Buf + pos;
    uint32_t stop = 0;
    for (; stop < KeptChars; stop += 16) {
        const Lanes v = LoadLanes(p + stop);
        __builtin_memcpy(line.Ch + stop, &v, sizeof v);
        if (const uint32_t bits = LaneBits(PrintableLanes(v)) ^ 0xFFFF) {
            stop += static_cast<uint32_t>(__builtin_ctz(bits));
            break;
        }
    }
    // Each line end moves on by a constant of its own, so that where the
    // next line starts waits on the scan alone, not on these bytes: the
    // branches are foreseen in a file of one kind of line end.
    const uint8_t* end = p + stop;
    if (end[0] == CodeLf) {
        r.Pos = pos + stop + 1;
    } else if (end[0] == CodeCr) {
        if (end[1] == CodeLf)
            r.Pos = pos + stop + 2;
        else
            r.Pos = pos + stop + 1;
    } else if (end[0] == CodeSub) {
        r.Pos = pos + stop;  // SUB ends the file and stays
    } else {
        return false;
    }
    line.Len = static_cast<uint8_t>(stop);
    return true;
}
#endif

// Any line, wherever its stop and its line end fall.
int ReadAnyNativeLine(LineReader& r, Text80& line)
{
    uint8_t gathered[GatherBytes];
    uint32_t n = 0;
    if (const int err = GatherToStop<true>(r, gathered, GatherBytes, n))
        return err;
    KeepLine(gathered, n, line);
    // Holes of a sparse file may be passed over while the rest is skipped.
    r.Skipping = true;
    const int err = SkipToStop<true>(r);
    r.Skipping = false;
    if (err != 0)
        return err;
    return TakeLineEnd(r);
}

} // namespace

int ReadNativeLine(LineReader& r, Text80& line)
{
#if defined(PLYN_VECTOR_SCAN)
    if (ReadPlainNativeLine(r, line))
        return 0;
#endif
    return ReadAnyNativeLine(r, line);
}
