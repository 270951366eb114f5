/*
 * Judges each 64-character block once, on first need, and caches the verdict. Lead bytes are
 * judged from those verdicts, and runs of plain leads are grown from them for the lane tests.
 */
#include "platform/common/plain_text.h"

#include "base/unicode.h"
#include "base/utf8.h"

uint8_t PlainBlocks[1024];
uint32_t PlainPairs;

bool FindPlainBlock(uint32_t b)
{
    bool plain = b >= 2;  // ASCII takes its own way
    for (uint32_t cp = b << 6; plain && cp < (b + 1) << 6; ++cp) {
        uint8_t bytes[4];
        plain = !IsUnshowable(cp) && CombiningClass(cp) == 0 &&
                IsQuickNfcUtf8(bytes, EncodeUtf8(cp, bytes));
    }
    PlainBlocks[b] = plain ? 1 : 2;
    // Lead 0xD0 is block 16, so bit 16 stands for U+0400 to U+043F.
    if (plain && b < 32)
        PlainPairs |= 1u << b;
    return plain;
}

PlainLeadRuns PlainRuns;

namespace {

// Whether every block of the three-byte lead is plain: 0 not yet known, 1
// yes, 2 no.
uint8_t WholeLeads[16];

bool IsPlainLead(uint32_t lead)
{
    if (lead < 0xE0)
        return lead >= 0xC2 && IsPlainBlock(lead & 0x1F);
    uint8_t& whole = WholeLeads[lead & 0x0F];
    if (whole == 0) {
        bool all = lead != 0xE0;  // its first 32 blocks are overlong
        // Lead 0xE4 covers blocks 256 to 319; the first that is not plain settles it.
        for (uint32_t c = 0; all && c < 64; ++c)
            all = IsPlainBlock((lead & 0x0F) << 6 | c);
        whole = all ? 1 : 2;
    }
    return whole == 1;
}

} // namespace

void NotePlainLead(uint32_t lead)
{
    if (lead == 0)
        return;
    const bool two = lead < 0xE0;
    uint8_t& lo = two ? PlainRuns.Lo2 : PlainRuns.Lo3;
    uint8_t& span = two ? PlainRuns.Span2 : PlainRuns.Span3;
    // Unsigned: a lead below lo wraps to a huge value and counts as outside, as every lead does
    // while span is 0.
    if (lead - lo < span || !IsPlainLead(lead))
        return;
    const uint32_t first = two ? 0xC2 : 0xE0;
    const uint32_t last = two ? 0xDF : 0xEF;
    uint32_t from = lead;
    uint32_t to = lead;
    while (from > first && IsPlainLead(from - 1))
        --from;
    while (to < last && IsPlainLead(to + 1))
        ++to;
    // Replaces the old run, which a lead that is not plain separates from this one.
    lo = static_cast<uint8_t>(from);
    span = static_cast<uint8_t>(to - from + 1);
}
