// Finding where a line stops, many bytes a step: the stops are CR and SUB,
// and with the native rules LF too. Shared by the two sets of text rules,
// and by the POSIX output, which copies printable ASCII as it is.
#pragma once

#include <stdint.h>

constexpr uint8_t CodeCr = 13;
constexpr uint8_t CodeLf = 10;
constexpr uint8_t CodeSub = 26;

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

inline Lanes LoadLanes(const uint8_t* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// 0xFF in every lane that holds a stop.
template <bool Lf>
inline Halves Stops(Lanes v)
{
    auto hit = (v == Splat(CodeCr)) | (v == Splat(CodeSub));
    if (Lf)
        hit |= v == Splat(CodeLf);
    Halves h;
    __builtin_memcpy(&h, &hit, sizeof h);
    return h;
}

template <bool Lf>
inline Halves Stops(const uint8_t* p)
{
    return Stops<Lf>(LoadLanes(p));
}

// One bit a lane, lane 0 lowest, from lanes each 0 or 0xFF: SSE2 has an
// instruction for it; elsewhere each half's top bits are gathered into its
// top byte by one multiply, whose partial products never overlap.
inline uint32_t LaneBits(Lanes marks)
{
#if defined(__SSE2__)
    typedef char Chars __attribute__((vector_size(16)));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(reinterpret_cast<Chars>(marks)));
#else
    Halves h;
    __builtin_memcpy(&h, &marks, sizeof h);
    constexpr unsigned long long Gather = 0x0102040810204080ull;
    const auto lo = static_cast<uint32_t>(((h[0] >> 7) & 0x0101010101010101ull) * Gather >> 56);
    const auto hi = static_cast<uint32_t>(((h[1] >> 7) & 0x0101010101010101ull) * Gather >> 56);
    return lo | hi << 8;
#endif
}

typedef int8_t SignedLanes __attribute__((vector_size(16)));

// 0xFF in every lane of v that holds printable ASCII, 32 to 126: exactly
// those become 33 to 127 by adding 1, the signed bytes above 32.
inline Lanes PrintableLanes(Lanes v)
{
    return reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(v + 1) > 32);
}

// Index of the first marked lane of a nonzero mask.
inline uint32_t FirstLane(Halves h)
{
    return h[0] != 0 ? static_cast<uint32_t>(__builtin_ctzll(h[0])) / 8
                     : 8 + static_cast<uint32_t>(__builtin_ctzll(h[1])) / 8;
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

template <bool Lf>
inline bool IsStop(uint8_t c)
{
    return c == CodeCr || c == CodeSub || (Lf && c == CodeLf);
}

// Index of the first stop in p[0..n), or n.
template <bool Lf>
inline uint32_t FindStop(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
#if defined(PLYN_VECTOR_SCAN)
    // Through long lines 64 bytes a step, so a huge line is skipped at
    // memory speed; then the exact place within 16.
    for (; i + 64 <= n; i += 64) {
        const Halves any = Stops<Lf>(p + i) | Stops<Lf>(p + i + 16) | Stops<Lf>(p + i + 32) |
                           Stops<Lf>(p + i + 48);
        if ((any[0] | any[1]) != 0)
            break;
    }
    for (; i + 16 <= n; i += 16) {
        const Halves h = Stops<Lf>(p + i);
        if ((h[0] | h[1]) != 0)
            return i + FirstLane(h);
    }
#else
    // A word at a time through long lines.
    for (; i + sizeof(Word) <= n; i += sizeof(Word)) {
        Word w;
        __builtin_memcpy(&w, p + i, sizeof w);
        Word hit = HasZeroByte(w ^ Repeat(CodeCr)) | HasZeroByte(w ^ Repeat(CodeSub));
        if (Lf)
            hit |= HasZeroByte(w ^ Repeat(CodeLf));
        if (hit)
            break;
    }
#endif
    for (; i < n; ++i)
        if (IsStop<Lf>(p[i]))
            return i;
    return n;
}

// Copies n bytes to out and says whether all were printable ASCII, 32 to
// 126, testing them in the same pass; false leaves out[0..n) undefined.
// Whole lanes from the start, then one lane made of the two words that
// cover the rest, overlapping each other or the lane before, so that no
// byte outside the n is touched; below 8 bytes, one at a time.
inline bool CopyIfPrintable(const uint8_t* in, uint32_t n, uint8_t* out)
{
#if defined(PLYN_VECTOR_SCAN)
    if (n >= 8) {
        Lanes printable = Splat(0xFF);
        uint32_t i = 0;
        for (; n - i >= 16; i += 16) {
            const Lanes v = LoadLanes(in + i);
            __builtin_memcpy(out + i, &v, sizeof v);
            printable &= PrintableLanes(v);
        }
        if (i < n) {
            const uint32_t at = n - i >= 8 ? i : n - 8;
            unsigned long long a;
            unsigned long long b;
            __builtin_memcpy(&a, in + at, 8);
            __builtin_memcpy(&b, in + n - 8, 8);
            __builtin_memcpy(out + at, &a, 8);
            __builtin_memcpy(out + n - 8, &b, 8);
            printable &= PrintableLanes(reinterpret_cast<Lanes>(Halves{a, b}));
        }
        return LaneBits(printable) == 0xFFFF;
    }
#endif
    bool printable = true;
    for (uint32_t i = 0; i < n; ++i) {
        printable = printable && in[i] >= 32 && in[i] < 127;
        out[i] = in[i];
    }
    return printable;
}

// The same for a stored text, with room up to the end of the lane that
// holds the last byte (15 bytes past n at most) in both in and out: whole
// lanes only, the way a line read stores them.
inline bool CopyLanesIfPrintable(const uint8_t* in, uint32_t n, uint8_t* out)
{
#if defined(PLYN_VECTOR_SCAN)
    if (n == 0)
        return true;
    Lanes whole = Splat(0xFF);
    uint32_t i = 0;
    for (; n - i > 16; i += 16) {
        const Lanes v = LoadLanes(in + i);
        __builtin_memcpy(out + i, &v, sizeof v);
        whole &= PrintableLanes(v);
    }
    // The last lane holds 1 to 16 of the bytes; those past n pass.
    const Lanes v = LoadLanes(in + i);
    __builtin_memcpy(out + i, &v, sizeof v);
    const uint32_t last = LaneBits(PrintableLanes(v)) | ((0xFFFFu << (n - i)) & 0xFFFF);
    return (LaneBits(whole) & last) == 0xFFFF;
#else
    return CopyIfPrintable(in, n, out);
#endif
}
