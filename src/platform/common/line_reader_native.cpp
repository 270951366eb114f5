// The native text rules: LF, CR LF and CR each end a line, SUB ends the
// file. A line is kept as a stored text keeps it: composed (NFC), whole
// grapheme clusters within 80 columns and the text's room. When that kept
// part is not valid UTF-8, the line's bytes are taken as code page 437
// codes instead. The first GatherBytes of a line are gathered before
// deciding, as a cluster may run on past the 80th column and composing may
// shorten the text; the rest of the line is skipped.
#include "base/unicode.h"
#include "platform/common/cp437.h"
#include "platform/common/line_reader.h"
#include "platform/common/plain_text.h"

namespace {

constexpr uint32_t KeptColumns = TextColumns;
constexpr uint32_t GatherBytes = 2 * TextRoom;

// The valid UTF-8 that starts a line's gathered bytes.
struct ValidStart {
    uint32_t Len;
    bool MayCompose;    // holds a character from U+0300 on, which composing may change
    bool InvalidAfter;  // what follows is not valid UTF-8 (not just gathered no further)
};

// lineEnds: p[0..n) is the whole line, so a character cut short at its end
// is invalid.
ValidStart ScanUtf8(const uint8_t* p, uint32_t n, bool lineEnds)
{
    ValidStart v{0, false, false};
    uint32_t i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const int k = DecodeUtf8(p + i, n - i, cp);
        if (k <= 0) {
            v.InvalidAfter = k < 0 || lineEnds;
            break;
        }
        v.MayCompose = v.MayCompose || cp >= 0x300;
        i += static_cast<uint32_t>(k);
    }
    v.Len = i;
    return v;
}

// Valid UTF-8 p[0..n) composed into out (room TextRoom + 4), as far as a
// cut can reach: a longer text stops once it is past the room. Returns its
// length.
uint32_t ComposeStart(const uint8_t* p, uint32_t n, uint8_t* out)
{
    uint32_t wide[GatherBytes * UnicodeDecompositionFactor];
    uint32_t m = 0;
    for (uint32_t i = 0; i < n;)
        wide[m++] = NextChar(p, i);
    // Never -1: there is room for the most a decomposition takes.
    const int len = ComposeNfc(wide, m, sizeof wide / sizeof wide[0]);
    uint32_t o = 0;
    for (int k = 0; k < len && o <= TextRoom; ++k)
        o += EncodeUtf8(wide[k], out + o);
    return o;
}

void KeepBytes(const uint8_t* p, uint32_t n, Text80& line)
{
    __builtin_memcpy(line.Ch, p, n);
    line.Len = static_cast<TextSize>(n);
}

// The kept part of a line from its first n bytes (all of it when lineEnds).
void KeepLine(const uint8_t* p, uint32_t n, bool lineEnds, Text80& line)
{
    // Plain ASCII fills a column a byte. The byte after the 80th is looked
    // at too: a mark there joins the 80th character.
    const uint32_t look = n > KeptColumns ? KeptColumns + 1 : n;
    uint8_t high = 0;
    for (uint32_t i = 0; i < look; ++i)
        high |= p[i];
    if (high < 0x80) {
        KeepBytes(p, n < KeptColumns ? n : KeptColumns, line);
        return;
    }
    // Plain text is valid and composed as it is.
    if (PlainLength(p, n) == n) {
        uint32_t used = 0;
        KeepBytes(p, n <= KeptColumns ? n : FitColumnsUtf8(p, n, KeptColumns, TextRoom, used), line);
        return;
    }
    const ValidStart v = ScanUtf8(p, n, lineEnds);
    const uint8_t* text = p;
    uint32_t len = v.Len;
    uint8_t composed[TextRoom + 4];
    if (v.MayCompose && !IsQuickNfcUtf8(p, len)) {
        len = ComposeStart(p, len, composed);
        text = composed;
    }
    // A character never fills more columns than it has bytes, so up to 80
    // bytes need no cut; what is invalid counts only where the cut keeps it.
    uint32_t keep = len;
    uint32_t used = 0;
    if (len > KeptColumns || v.InvalidAfter)
        keep = FitColumnsUtf8(text, len, KeptColumns, TextRoom, used);
    if (v.InvalidAfter && keep == len && used < KeptColumns && len < TextRoom) {
        uint8_t glyphs[KeptColumns * 3];
        StoreText(line, glyphs, Cp437ToUtf8(p, n < KeptColumns ? n : KeptColumns, glyphs));
        return;
    }
    KeepBytes(text, keep, line);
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
// A line of stop bytes from pos (at p, read before the stores to line,
// which may be anywhere), kept in line, and its line end, in the buffer: r
// moves past them. Each line end moves on by a constant of its
// own, so that where the next line starts waits on the scan alone, not on
// these bytes: the branches are foreseen in a file of one kind of line end.
// False when the byte at the stop is none (r untouched).
inline bool PassBufferedLineEnd(LineReader& r, const uint8_t* p, uint32_t pos, uint32_t stop,
                                Text80& line)
{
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
    line.Len = static_cast<TextSize>(stop);
    return true;
}

// The usual line, printable ASCII with its stop within 80 and its line end
// buffered: one pass that copies each lane it looks at. False leaves r
// untouched (line may hold some of the lanes; the slow path rewrites it).
// The first byte that is not printable (DEL included, which shows as a
// glyph) must be the line's stop.
inline bool ReadPlainNativeLine(LineReader& r, Text80& line)
{
    constexpr uint32_t Look = KeptColumns + 2;  // 80 characters, the stop and an LF
    const uint32_t pos = r.Pos;  // kept: the stores to line may be anywhere
    if (r.End - pos < Look)
        return false;
    const uint8_t* p = r.Buf + pos;
    uint32_t stop = 0;
    for (; stop < KeptColumns; stop += 16) {
        const Lanes v = LoadLanes(p + stop);
        __builtin_memcpy(line.Ch + stop, &v, sizeof v);
        if (const uint32_t bits = LaneBits(PrintableLanes(v)) ^ 0xFFFF) {
            stop += static_cast<uint32_t>(__builtin_ctz(bits));
            break;
        }
    }
    return PassBufferedLineEnd(r, p, pos, stop, line);
}

// The usual line of other text: plain, at most 80 bytes (so no cut is
// needed, as a character never fills more columns than it has bytes), with
// its line end buffered. False leaves r untouched.
inline bool ReadPlainUtf8Line(LineReader& r, Text80& line)
{
    constexpr uint32_t Look = KeptColumns + 2;
    const uint32_t pos = r.Pos;
    if (r.End - pos < Look)
        return false;
    const uint8_t* p = r.Buf + pos;
    // No stop is plain, so a plain run that ends at one is the line.
    const uint32_t stop = PlainLength(p, KeptColumns + 1);
    if (stop > KeptColumns || !IsStop<true>(p[stop]))
        return false;
    __builtin_memcpy(line.Ch, p, KeptColumns);  // all 80: a fixed copy is quicker
    return PassBufferedLineEnd(r, p, pos, stop, line);
}
#endif

// Any line, wherever its stop and its line end fall.
int ReadAnyNativeLine(LineReader& r, Text80& line)
{
#if defined(PLYN_VECTOR_SCAN)
    if (ReadPlainUtf8Line(r, line))
        return 0;
#endif
    uint8_t gathered[GatherBytes];
    uint32_t n = 0;
    if (const int err = GatherToStop<true>(r, gathered, GatherBytes, n))
        return err;
    KeepLine(gathered, n, n < GatherBytes, line);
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
