#include "platform/posix/render.h"

#include "platform/common/cp437.h"
#include "platform/common/line_scan.h"

namespace {

#if defined(PLYN_VECTOR_SCAN)
// True when all 16 bytes at p are printable ASCII.
inline bool Printable16(const uint8_t* p)
{
    return LaneBits(PrintableLanes(LoadLanes(p))) == 0xFFFF;
}

// A run of 16 bytes or more copied whole, the last 16 overlapping the ones
// before; true when all of it was printable. The lanes' marks are gathered
// and tested once at the end.
inline bool CopyPrintable(const uint8_t* in, uint32_t n, uint8_t* out)
{
    const Lanes tail = LoadLanes(in + n - 16);
    __builtin_memcpy(out + n - 16, &tail, sizeof tail);
    Lanes all = PrintableLanes(tail);
    for (uint32_t k = (n - 1) / 16; k > 0; --k, in += 16, out += 16) {
        const Lanes v = LoadLanes(in);
        __builtin_memcpy(out, &v, sizeof v);
        all &= PrintableLanes(v);
    }
    return LaneBits(all) == 0xFFFF;
}
#else
inline bool Printable16(const uint8_t*) { return false; }
inline bool CopyPrintable(const uint8_t*, uint32_t, uint8_t*) { return false; }
#endif

constexpr uint64_t Ones = 0x0101010101010101u;

// True when all 8 bytes at p are printable ASCII: no high bit, and adding 96
// or 1 keeps it clear (below 32) or sets it (127). A carry out of a high byte
// only spoils a result the high bit has already made false.
inline bool Printable8(const uint8_t* p)
{
    uint64_t x;
    __builtin_memcpy(&x, p, sizeof x);
    return ((x | ~(x + 96 * Ones) | (x + Ones)) & (0x80 * Ones)) == 0;
}

// The codes that go out as they are.
inline bool PassesAsIs(uint8_t c)
{
    return (c >= 32 && c < 127) || c == 13 || c == 10 || c == 8 || c == 7;
}

// A line of fewer than 16 codes, plain text, as one or two whole-word
// copies, the last word overlapping the one before. False when some byte
// needs more.
inline bool CopyShortPlain(const uint8_t* in, uint32_t n, uint8_t* out)
{
    if (n >= 8) {
        if (!Printable8(in) || !Printable8(in + n - 8))
            return false;
        __builtin_memcpy(out, in, 8);
        __builtin_memcpy(out + n - 8, in + n - 8, 8);
        return true;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!PassesAsIs(in[i]))
            return false;
        out[i] = in[i];
    }
    return true;
}

// Kept apart so the plain case needs no registers saved.
__attribute__((noinline)) uint32_t RenderMixed(const uint8_t* in, uint32_t n, bool utf8,
                                               uint8_t* out)
{
    uint32_t o = 0;
    uint32_t i = 0;
    // Plain text passes as it is, sixteen bytes at a time.
    for (; i + 16 <= n && Printable16(in + i); i += 16, o += 16)
        __builtin_memcpy(out + o, in + i, 16);
    for (; i < n; ++i) {
        const uint8_t c = in[i];
        if (PassesAsIs(c))
            out[o++] = c;
        else if (utf8)
            o += EncodeUtf8(Cp437Glyph(c), out + o);
        else
            out[o++] = '?';
    }
    return o;
}

// Apart from RenderCp437, so that the usual case is small enough to be
// inlined where it is called.
__attribute__((noinline)) uint32_t RenderShortOrMixed(const uint8_t* in, uint32_t n, bool utf8,
                                                      uint8_t* out)
{
    if (n < 16 && CopyShortPlain(in, n, out))
        return n;
    return RenderMixed(in, n, utf8, out);
}

} // namespace

uint32_t RenderCp437(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out)
{
    if (n >= 16 && CopyPrintable(in, n, out))  // a plain line of text, the usual case
        return n;
    return RenderShortOrMixed(in, n, utf8, out);
}
