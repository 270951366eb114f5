// Text that needs no work between a file and the screen: printable ASCII
// and the characters of two and three bytes that are starters NFC never
// changes, whatever is next to them, and that a terminal is sent as they
// are. Most text of most scripts is such, and it is told by 64-character
// blocks as UTF-8 spells them: the lead byte of a two-byte character names
// its block, the first two bytes of a three-byte one. Each block is looked
// at once, when first met.
//
// A run of it is told 16 bytes at once, without decoding: where every byte
// is printable ASCII, a continuation byte or a lead from a run of leads
// known plain, and the continuation bytes are where the leads put them,
// each character is plain. Text of one script keeps to a run or two of
// leads (Cyrillic D0 and D1, the ideographs E4 to E9); they are learnt from
// the characters met where a lane cannot tell, which go one at a time.
#pragma once

#include <stdint.h>

#include "platform/common/line_scan.h"

// The plainness of block b (code points b * 64 to b * 64 + 63), b below
// 1024: 1 plain, 2 not, 0 not yet known. The blocks of two-byte characters
// known to be plain are also the bits of PlainPairs, tested more cheaply.
extern uint8_t PlainBlocks[1024];
extern uint32_t PlainPairs;
bool FindPlainBlock(uint32_t b);

inline bool IsPlainBlock(uint32_t b)
{
    return PlainBlocks[b] != 0 ? PlainBlocks[b] == 1 : FindPlainBlock(b);
}

// Lead bytes whose characters are plain whatever follows the lead, as two
// runs of consecutive bytes that a lane tests at once: two-byte leads whose
// block is plain, three-byte leads whose 64 blocks all are. Each is the run
// around the last such lead met outside it; empty (Span 0) until then.
struct PlainLeadRuns {
    uint8_t Lo2, Span2, Lo3, Span3;
};
extern PlainLeadRuns PlainRuns;
void NotePlainLead(uint32_t lead);  // 0 for none

// The bytes of the plain character that starts p[0..n), n > 0, or 0.
inline uint32_t PlainCharLength(const uint8_t* p, uint32_t n)
{
    const uint32_t b = p[0];
    if (b - 0x20 < 0x5F)
        return 1;
    const uint32_t c = n >= 2 ? p[1] : 0;
    if ((c & 0xC0) != 0x80)
        return 0;
    if (b - 0xC2 < 0x1E)
        return (PlainPairs >> (b & 0x1F) & 1) != 0 || IsPlainBlock(b & 0x1F) ? 2 : 0;
    if (b - 0xE0 < 0x10 && n >= 3 && (p[2] & 0xC0) == 0x80) {
        // Below block 32 a three-byte form is overlong: never plain.
        const uint32_t block = (b & 0x0F) << 6 | (c & 0x3F);
        return block >= 32 && IsPlainBlock(block) ? 3 : 0;
    }
    return 0;
}

#if defined(PLYN_VECTOR_SCAN)
// The plain runs, each byte of a lane compared at once.
struct PlainRunLanes {
    Lanes Lo2, Span2, Lo3, Span3;
};

inline PlainRunLanes LoadPlainRuns()
{
    return {Splat(PlainRuns.Lo2), Splat(PlainRuns.Span2), Splat(PlainRuns.Lo3), Splat(PlainRuns.Span3)};
}

// What a lane tells: Len bytes of whole plain characters, and whether it
// stopped before its end at a byte it cannot tell (which may still start
// a plain character), rather than at the end or a character the end cuts.
struct PlainLaneRun {
    uint32_t Len;
    bool Stopped;
};

// Sixteen bytes told at once, without decoding: each is printable ASCII, a
// continuation byte or a lead of one of the plain runs (else it is not
// known), and the continuation bytes are exactly the ones the leads call
// for. A lane's bits, lane 0 lowest.
struct PlainLaneBits {
    uint32_t Unknown, Follows, Leads, Threes;

    // The continuation bytes the leads call for, from lane 1 up to 17.
    uint32_t Wanted() const { return Leads << 1 | Threes << 2; }
};

// 0xFF in each lane of v of a kind, Known for any of them.
struct PlainLaneKinds {
    Lanes Known, Follow, Lead2, Lead3;
};

inline PlainLaneKinds PlainKinds(Lanes v, const PlainRunLanes& runs)
{
    const auto follow = reinterpret_cast<Lanes>((v & Splat(0xC0)) == Splat(0x80));
    const auto lead2 = reinterpret_cast<Lanes>(v - runs.Lo2 < runs.Span2);
    const auto lead3 = reinterpret_cast<Lanes>(v - runs.Lo3 < runs.Span3);
    return {PrintableLanes(v) | follow | lead2 | lead3, follow, lead2, lead3};
}

inline PlainLaneBits PlainLaneMasks(const uint8_t* p, const PlainRunLanes& runs)
{
    const PlainLaneKinds k = PlainKinds(LoadLanes(p), runs);
    const uint32_t threes = LaneBits(k.Lead3);
    return {~LaneBits(k.Known) & 0xFFFF, LaneBits(k.Follow), LaneBits(k.Lead2) | threes, threes};
}

// Whole lanes of plain text from i, where a character starts, 16 bytes a
// step whatever the characters, so that no step waits on the last: what a
// character cut at a lane's end calls for is carried to the next lane.
// Returns where the whole characters of the lanes passed end.
inline uint32_t PassPlainLanes(const uint8_t* p, uint32_t n, uint32_t i, const PlainRunLanes& runs)
{
    uint32_t carry = 0;
    uint32_t passed = i;
    for (; n - i >= 16; i += 16) {
        const PlainLaneBits m = PlainLaneMasks(p + i, runs);
        const uint32_t wanted = m.Wanted() | carry;
        if (m.Unknown != 0 || (wanted & 0xFFFF) != m.Follows)
            break;
        carry = wanted >> 16;
        passed = carry != 0 ? i + 31 - static_cast<uint32_t>(__builtin_clz(m.Leads)) : i + 16;
    }
    return passed;
}

// One lane exactly: of p[skip..16), where a character starts, the bytes of
// whole plain characters up to the first byte not known.
inline PlainLaneRun PlainLane(const uint8_t* p, uint32_t skip, const PlainRunLanes& runs)
{
    const PlainLaneBits m = PlainLaneMasks(p, runs);
    const uint32_t unknown = m.Unknown >> skip;
    const uint32_t known = unknown != 0 ? (unknown & -unknown) - 1 : 0xFFFFu >> skip;
    const uint32_t threes = m.Threes >> skip & known;
    const uint32_t leads = m.Leads >> skip & known;
    const uint32_t wanted = leads << 1 | threes << 2;
    if ((wanted & known) != (m.Follows >> skip & known))
        return {0, true};
    // A character cut by the first byte not known is left out.
    const uint32_t end = unknown != 0 ? static_cast<uint32_t>(__builtin_ctz(unknown)) : 16 - skip;
    return {wanted > known ? 31 - static_cast<uint32_t>(__builtin_clz(leads)) : end, unknown != 0};
}
#endif

// The length of the longest start of p[0..n) that is plain text, as whole
// valid UTF-8 characters. Lanes while they tell; where one stops, the rest
// of its bytes a character at a time, noting the leads met there for the
// lanes to come.
inline uint32_t PlainLength(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
#if defined(PLYN_VECTOR_SCAN)
    PlainRunLanes runs = LoadPlainRuns();
    for (;;) {
        i = PassPlainLanes(p, n, i, runs);
        if (n - i < 16)
            break;
        const uint32_t end = i + 16;
        const PlainLaneRun lane = PlainLane(p + i, 0, runs);
        i += lane.Len;
        if (!lane.Stopped)
            continue;
        uint32_t lead2 = 0;
        uint32_t lead3 = 0;
        while (i < end) {
            const uint32_t k = PlainCharLength(p + i, n - i);
            if (k == 0)
                return i;
            lead2 = k == 2 ? p[i] : lead2;
            lead3 = k == 3 ? p[i] : lead3;
            i += k;
        }
        if (lead2 != 0 || lead3 != 0) {
            NotePlainLead(lead2);
            NotePlainLead(lead3);
            runs = LoadPlainRuns();
        }
    }
    // The rest in one lane that ends with the bytes, its start already passed.
    if (i < n && n >= 16) {
        const PlainLaneRun lane = PlainLane(p + n - 16, 16 - (n - i), runs);
        i += lane.Len;
    }
#endif
    while (i < n) {
        const uint32_t k = PlainCharLength(p + i, n - i);
        if (k == 0)
            break;
        i += k;
    }
    return i;
}

// A stored text is valid UTF-8, so each of its characters is shown as it
// is when every byte is printable ASCII, a continuation byte or a lead of
// a plain run: copies n bytes to out and says whether they all are, in
// whole lanes, with room to the end of the last lane in both (as
// CopyLanesIfPrintable); false leaves out undefined.
inline bool CopyLanesIfPlain(const uint8_t* in, uint32_t n, uint8_t* out)
{
#if defined(PLYN_VECTOR_SCAN)
    const PlainRunLanes runs = LoadPlainRuns();
    Lanes known = Splat(0xFF);
    uint32_t i = 0;
    for (; n - i > 16; i += 16) {
        const Lanes v = LoadLanes(in + i);
        __builtin_memcpy(out + i, &v, sizeof v);
        known &= PlainKinds(v, runs).Known;
    }
    // The last lane holds 0 to 16 of the bytes; those past n pass.
    const Lanes v = LoadLanes(in + i);
    __builtin_memcpy(out + i, &v, sizeof v);
    const uint32_t last = LaneBits(PlainKinds(v, runs).Known) | ((0xFFFFu << (n - i)) & 0xFFFF);
    return (LaneBits(known) & last) == 0xFFFF;
#else
    (void)in;
    (void)n;
    (void)out;
    return false;
#endif
}
