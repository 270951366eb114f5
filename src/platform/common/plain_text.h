// Text that needs no work between a file and the screen: printable ASCII
// and the characters of two and three bytes that are starters NFC never
// changes, whatever is next to them, and that a terminal is sent as they
// are. Most text of most scripts is such, and it is told by 64-character
// blocks as UTF-8 spells them: the lead byte of a two-byte character names
// its block, the first two bytes of a three-byte one. Each block is looked
// at once, when first met.
#pragma once

#include <stdint.h>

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

// The length of the longest start of p[0..n) that is plain text, as whole
// valid UTF-8 characters.
inline uint32_t PlainLength(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
    while (i < n) {
        const uint32_t b = p[i];
        if (b - 0x20 < 0x5F) {
            ++i;
            continue;
        }
        const uint32_t c = n - i >= 2 ? p[i + 1] : 0;
        if ((c & 0xC0) != 0x80)
            break;
        if (b - 0xC2 < 0x1E) {
            if ((PlainPairs >> (b & 0x1F) & 1) == 0 && !IsPlainBlock(b & 0x1F))
                break;
            i += 2;
        } else if (b - 0xE0 < 0x10 && n - i >= 3 && (p[i + 2] & 0xC0) == 0x80) {
            // Below block 32 a three-byte form is overlong: never plain.
            const uint32_t block = (b & 0x0F) << 6 | (c & 0x3F);
            if (block < 32 || !IsPlainBlock(block))
                break;
            i += 3;
        } else {
            break;
        }
    }
    return i;
}
