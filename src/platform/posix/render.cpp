#include "platform/posix/render.h"

#include "platform/posix/cp437.h"

namespace {

#if defined(__GNUC__) && (defined(__SSE2__) || defined(__aarch64__))
typedef uint8_t Lanes __attribute__((vector_size(16)));
typedef unsigned long long Halves __attribute__((vector_size(16)));

// True when all 16 bytes at p are printable ASCII, 32 to 126.
inline bool Printable16(const uint8_t* p)
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    const auto bad = (v < 32) | (v > 126);
    Halves h;
    __builtin_memcpy(&h, &bad, sizeof h);
    return (h[0] | h[1]) == 0;
}
#else
inline bool Printable16(const uint8_t*) { return false; }
#endif

} // namespace

uint32_t RenderCp437(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out)
{
    uint32_t o = 0;
    uint32_t i = 0;
    // Plain text passes as it is, sixteen bytes at a time.
    for (; i + 16 <= n && Printable16(in + i); i += 16, o += 16)
        __builtin_memcpy(out + o, in + i, 16);
    for (; i < n; ++i) {
        const uint8_t c = in[i];
        if ((c >= 32 && c < 127) || c == 13 || c == 10 || c == 8 || c == 7)
            out[o++] = c;
        else if (utf8)
            o += EncodeUtf8(Cp437Glyph(c), out + o);
        else
            out[o++] = '?';
    }
    return o;
}
