#include "platform/posix/render.h"

#include "platform/posix/cp437.h"

uint32_t RenderCp437(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out)
{
    uint32_t o = 0;
    for (uint32_t i = 0; i < n; ++i) {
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
