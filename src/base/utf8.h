// UTF-8, the encoding of the native builds' texts.
#pragma once

#include <stdint.h>

// Writes the UTF-8 of cp (below 0x110000) into out; returns its length.
uint32_t EncodeUtf8(uint32_t cp, uint8_t* out);

// Decodes one character from the start of p[0..n). Returns its length (> 0)
// and sets cp; returns 0 when p holds only the valid start of a longer
// character; returns -k when the first k bytes are not valid UTF-8 (the
// maximal invalid part, at least 1).
int DecodeUtf8(const uint8_t* p, uint32_t n, uint32_t& cp);

// The character that starts at p[i] of text known to be valid UTF-8; moves
// i past it.
inline uint32_t NextChar(const uint8_t* p, uint32_t& i)
{
    const uint32_t b = p[i++];
    if (b < 0x80)
        return b;
    const uint32_t extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    uint32_t cp = b & (0x3Fu >> extra);
    for (uint32_t k = 0; k < extra; ++k)
        cp = cp << 6 | (p[i++] & 0x3Fu);
    return cp;
}

// True for a byte that starts a character (not a continuation byte).
inline bool StartsChar(uint8_t b) { return (b & 0xC0) != 0x80; }
