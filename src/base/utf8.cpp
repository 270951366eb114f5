/*
 * Converts single characters between code points and UTF-8 bytes, keeping no state between calls.
 * The encoder picks the shortest form by range and does not check its input; the decoder
 * range-checks each byte, so malformed input is told from a character merely cut short.
 */
#include "base/utf8.h"

uint32_t EncodeUtf8(uint32_t cp, uint8_t* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    // U+20AC, for example, becomes E2 82 AC.
    if (cp < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

// n must be at least 1, since p[0] is read before n is looked at. On a result of 0 or less, cp may
// hold a partial value.
int DecodeUtf8(const uint8_t* p, uint32_t n, uint32_t& cp)
{
    const uint8_t b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    uint32_t len;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0;  // no overlong forms
        if (b0 == 0xED)
            hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return -1;
    }
    for (uint32_t i = 1; i < len; ++i) {
        if (i >= n)
            return 0;
        const uint8_t b = p[i];
        const uint8_t min = i == 1 ? lo : 0x80;
        const uint8_t max = i == 1 ? hi : 0xBF;
        // The offending byte is not counted, as it may start the next character: E2 41 gives -1,
        // leaving 41 to be decoded afresh.
        if (b < min || b > max)
            return -static_cast<int>(i);
        cp = (cp << 6) | (b & 0x3F);
    }
    return static_cast<int>(len);
}
