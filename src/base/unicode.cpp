#include "base/unicode.h"

#include "base/unicode_tables.h"
#include "base/utf8.h"

static_assert(UniLongestDecomposition <= UnicodeDecompositionFactor);

namespace {

constexpr uint32_t MaxCodePoint = 0x10FFFF;
constexpr uint32_t EmojiPresentation = 0xFE0F;  // variation selector 16

// The grapheme cluster break classes, in the generator's order.
enum Grapheme : uint32_t {
    Other, Cr, Lf, Control, Extend, Zwj, RegionalIndicator, Prepend, SpacingMark, L, V, T, Lv, Lvt
};

// The property record of cp; an unassigned character's comes from any
// block past the last plane.
uint32_t Record(uint32_t cp)
{
    if (cp > MaxCodePoint)
        cp = 0x10FFFE;
    const uint32_t mid = UniStage1[cp >> (UniStage2Bits + UniStage3Bits)];
    const uint32_t low = UniStage2[(mid << UniStage2Bits) + ((cp >> UniStage3Bits) & ((1u << UniStage2Bits) - 1))];
    return UniRecords[UniStage3[(low << UniStage3Bits) + (cp & ((1u << UniStage3Bits) - 1))]];
}

uint32_t GraphemeOf(uint32_t record) { return record & UniRecordGraphemeMask; }

uint32_t CccOf(uint32_t record) { return (record >> UniRecordCccShift) & 0xFF; }

// NFC quick check: 0 yes, 1 maybe (may compose with what comes before), 2 no.
uint32_t QuickCheckOf(uint32_t record) { return (record >> UniRecordQuickCheckShift) & 3; }

// Hangul syllables are composed by arithmetic.
constexpr uint32_t SBase = 0xAC00, LBase = 0x1100, VBase = 0x1161, TBase = 0x11A7;
constexpr uint32_t LCount = 19, VCount = 21, TCount = 28;
constexpr uint32_t NCount = VCount * TCount, SCount = LCount * NCount;

// The last index i of the sorted a[0..n) with a[i] <= key (a[0] <= key).
template <typename E>
uint32_t LastAtMost(const E* a, uint32_t n, uint32_t key)
{
    uint32_t lo = 0, hi = n;
    while (hi - lo > 1) {
        const uint32_t mid = (lo + hi) / 2;
        if (a[mid] <= key)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The UniDecompositions entry of cp, or -1.
int DecompositionIndex(uint32_t cp)
{
    if (cp < UniDecompositionRunStart[0] || cp > MaxCodePoint)
        return -1;
    const uint32_t run = LastAtMost(UniDecompositionRunStart, UniDecompositionRuns, cp);
    const uint32_t index = UniDecompositionRunIndex[run] + (cp - UniDecompositionRunStart[run]);
    return index < UniDecompositionRunIndex[run + 1] ? static_cast<int>(index) : -1;
}

// Writes the full canonical decomposition of cp; returns its length.
uint32_t Decompose(uint32_t cp, uint32_t* out)
{
    if (cp - SBase < SCount) {
        const uint32_t s = cp - SBase;
        out[0] = LBase + s / NCount;
        out[1] = VBase + s % NCount / TCount;
        if (s % TCount == 0)
            return 2;
        out[2] = TBase + s % TCount;
        return 3;
    }
    const int index = DecompositionIndex(cp);
    if (index < 0) {
        out[0] = cp;
        return 1;
    }
    const uint32_t entry = UniDecompositions[index];
    uint32_t n = Decompose(entry >> 7, out);
    if ((entry & 0x7F) != 0)
        n += Decompose(UniSeconds[(entry & 0x7F) - 1], out + n);
    return n;
}

uint32_t DecomposedLength(uint32_t cp)
{
    uint32_t scratch[UnicodeDecompositionFactor];
    return Decompose(cp, scratch);
}

// The primary composite of a and b, or 0.
uint32_t Compose(uint32_t a, uint32_t b)
{
    if (a - LBase < LCount && b - VBase < VCount)
        return SBase + ((a - LBase) * VCount + (b - VBase)) * TCount;
    if (a - SBase < SCount && (a - SBase) % TCount == 0 && b - TBase - 1 < TCount - 1)
        return a + (b - TBase);
    if (b < UniSeconds[0] || b > UniSeconds[UniSecondCount - 1])
        return 0;
    const uint32_t second = LastAtMost(UniSeconds, UniSecondCount, b);
    if (UniSeconds[second] != b || a >= 1u << 21)
        return 0;
    const uint32_t key = a << 7 | (second + 1);
    uint32_t lo = 0, hi = UniCompositeCount;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const uint32_t entry = UniDecompositions[UniComposites[mid]];
        if (entry == key) {
            const uint32_t index = UniComposites[mid];
            const uint32_t run = LastAtMost(UniDecompositionRunIndex, UniDecompositionRuns, index);
            return UniDecompositionRunStart[run] + (index - UniDecompositionRunIndex[run]);
        }
        if (entry < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return 0;
}

// True when text is NFC for certain, as the quick check tells: next(i)
// gives the character at position i and moves i past it.
template <class Next>
bool QuickNfcOf(uint32_t n, Next next)
{
    uint32_t last = 0;
    for (uint32_t i = 0; i < n;) {
        const uint32_t cp = next(i);
        if (cp < 0x300) {
            last = 0;
            continue;
        }
        const uint32_t record = Record(cp);
        const uint32_t ccc = CccOf(record);
        if (QuickCheckOf(record) != 0 || (ccc != 0 && ccc < last))
            return false;
        last = ccc;
    }
    return true;
}

bool QuickNfc(const uint32_t* text, uint32_t n)
{
    return QuickNfcOf(n, [text](uint32_t& i) { return text[i++]; });
}

// Stable sort of every run of non-starters by combining class.
void OrderMarks(uint32_t* text, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t cp = text[i];
        const uint32_t ccc = CombiningClass(cp);
        if (ccc == 0)
            continue;
        uint32_t j = i;
        while (j > 0 && CombiningClass(text[j - 1]) > ccc) {
            text[j] = text[j - 1];
            --j;
        }
        text[j] = cp;
    }
}

// Canonical composition of decomposed, ordered text; returns the new length.
uint32_t ComposeOrdered(uint32_t* text, uint32_t n)
{
    if (n == 0)
        return 0;
    uint32_t starterAt = 0;
    // A text that opens with a mark has no starter to compose with yet.
    uint32_t lastCcc = CombiningClass(text[0]) == 0 ? 0 : 256;
    uint32_t out = 1;
    for (uint32_t i = 1; i < n; ++i) {
        const uint32_t cp = text[i];
        const uint32_t ccc = CombiningClass(cp);
        const bool unblocked = lastCcc == 0 || (lastCcc != 256 && lastCcc < ccc);
        const uint32_t composite = unblocked ? Compose(text[starterAt], cp) : 0;
        if (composite != 0) {
            text[starterAt] = composite;
            continue;
        }
        if (ccc == 0)
            starterAt = out;
        lastCcc = ccc;
        text[out++] = cp;
    }
    return out;
}

// No break between classes p and n by the rules before the emoji and flag
// sequences.
constexpr bool Joins(uint32_t p, uint32_t n)
{
    if (p == Cr && n == Lf)
        return true;
    if (p == Cr || p == Lf || p == Control || n == Cr || n == Lf || n == Control)
        return false;
    if (p == L && (n == L || n == V || n == Lv || n == Lvt))
        return true;
    if ((p == Lv || p == V) && (n == V || n == T))
        return true;
    if ((p == Lvt || p == T) && n == T)
        return true;
    return n == Extend || n == Zwj || n == SpacingMark || p == Prepend;
}

// Bit n of JoinsAfter[p]: Joins(p, n).
constexpr uint16_t JoinsRow(uint32_t p)
{
    uint16_t bits = 0;
    for (uint32_t n = 0; n <= Lvt; ++n)
        if (Joins(p, n))
            bits = static_cast<uint16_t>(bits | 1u << n);
    return bits;
}

constexpr uint16_t JoinsAfter[Lvt + 1] = {
    JoinsRow(Other), JoinsRow(Cr), JoinsRow(Lf), JoinsRow(Control), JoinsRow(Extend), JoinsRow(Zwj),
    JoinsRow(RegionalIndicator), JoinsRow(Prepend), JoinsRow(SpacingMark), JoinsRow(L), JoinsRow(V),
    JoinsRow(T), JoinsRow(Lv), JoinsRow(Lvt),
};

// The cluster break rules on the records of two neighbours.
bool BreaksBetween(GraphemeState& state, uint32_t before, uint32_t after)
{
    // Two plain neighbours: the common case.
    if (((before | after) & (UniRecordGraphemeMask | UniRecordPictographic)) == 0) {
        state = {};
        return true;
    }
    const uint32_t p = GraphemeOf(before), n = GraphemeOf(after);
    // What prev ends: a pictograph with extenders (and a joiner), an odd run
    // of regional indicators.
    if ((before & UniRecordPictographic) != 0)
        state.Emoji = 1;
    else if (p == Extend)
        state.Emoji = state.Emoji == 1 ? 1 : 0;
    else if (p == Zwj)
        state.Emoji = state.Emoji == 1 ? 2 : 0;
    else
        state.Emoji = 0;
    state.OddFlags = p == RegionalIndicator ? static_cast<uint8_t>(state.OddFlags ^ 1) : 0;

    if ((JoinsAfter[p] >> n & 1) != 0)
        return false;
    if (p == Zwj && state.Emoji == 2 && (after & UniRecordPictographic) != 0)
        return false;
    return !(p == RegionalIndicator && n == RegionalIndicator && state.OddFlags == 1);
}

}  // namespace

int ColumnWidth(uint32_t cp)
{
    if (cp < 0x300)
        return 1;
    return static_cast<int>((Record(cp) >> UniRecordWidthShift) & 3);
}

bool IsUnshowable(uint32_t cp)
{
    return (Record(cp) & UniRecordHidden) != 0;
}

uint8_t CombiningClass(uint32_t cp)
{
    return cp < 0x300 ? 0 : static_cast<uint8_t>(CccOf(Record(cp)));
}

uint32_t UpperCase(uint32_t cp)
{
    if (cp < 0x80)
        return cp - uint32_t{'a'} < 26 ? cp - 32 : cp;
    if (cp < UniUpperRuns[0] >> 8 || cp > MaxCodePoint)
        return cp;
    const uint32_t at = LastAtMost(UniUpperRuns, UniUpperRunCount, cp << 8 | 0xFF);
    const uint32_t run = UniUpperRuns[at];
    const uint32_t offset = cp - (run >> 8);
    const uint32_t stride = (run & 1) + 1;
    if (offset / stride > ((run >> 1) & 0x7F) || offset % stride != 0)
        return cp;
    return static_cast<uint32_t>(static_cast<int32_t>(cp) + UniUpperDeltas[at]);
}

bool IsGraphemeBreak(GraphemeState& state, uint32_t prev, uint32_t next)
{
    return BreaksBetween(state, Record(prev), Record(next));
}

uint32_t FirstGraphemeLength(const uint32_t* text, uint32_t n)
{
    if (n == 0)
        return 0;
    GraphemeState state;
    uint32_t i = 1;
    while (i < n && !IsGraphemeBreak(state, text[i - 1], text[i]))
        ++i;
    return i;
}

namespace {

// The fit of FitColumns over any text: next(i) gives the character at
// position i and moves i past it; positions run from 0 to n.
template <class Next>
uint32_t FitClusters(uint32_t n, uint32_t columns, uint32_t room, uint32_t& used, Next next)
{
    used = 0;
    GraphemeState state;
    uint32_t fits = 0, width = 0;
    bool emoji = false;
    uint32_t before = 0;
    for (uint32_t i = 0;;) {
        const uint32_t at = i;
        const uint32_t cp = i < n ? next(i) : 0;
        const uint32_t after = at < n ? Record(cp) : 0;
        if (at > 0 && (at == n || BreaksBetween(state, before, after))) {
            if (emoji && width < 2)
                width = 2;
            if (width > columns - used || at > room)
                return fits;
            used += width;
            fits = at;
            width = 0;
            emoji = false;
        }
        if (at == n)
            return fits;
        width += (after >> UniRecordWidthShift) & 3;
        emoji = emoji || cp == EmojiPresentation;
        before = after;
    }
}

} // namespace

uint32_t FitColumns(const uint32_t* text, uint32_t n, uint32_t columns, uint32_t& used)
{
    return FitClusters(n, columns, n, used, [text](uint32_t& i) { return text[i++]; });
}

uint32_t FitColumnsUtf8(const uint8_t* text, uint32_t n, uint32_t columns, uint32_t room,
                        uint32_t& used)
{
    return FitClusters(n, columns, room, used, [text](uint32_t& i) { return NextChar(text, i); });
}

bool IsQuickNfcUtf8(const uint8_t* text, uint32_t n)
{
    return QuickNfcOf(n, [text](uint32_t& i) { return NextChar(text, i); });
}

int ComposeNfc(uint32_t* text, uint32_t length, uint32_t capacity)
{
    if (QuickNfc(text, length))
        return static_cast<int>(length);
    uint32_t total = 0;
    for (uint32_t i = 0; i < length; ++i)
        total += DecomposedLength(text[i]);
    if (total > capacity || total > 0x7FFFFFFF)
        return -1;
    // From the end: text[i]'s decomposition never lands below i.
    uint32_t end = total;
    for (uint32_t i = length; i-- > 0;) {
        uint32_t parts[UnicodeDecompositionFactor];
        const uint32_t k = Decompose(text[i], parts);
        end -= k;
        for (uint32_t j = 0; j < k; ++j)
            text[end + j] = parts[j];
    }
    OrderMarks(text, total);
    return static_cast<int>(ComposeOrdered(text, total));
}
