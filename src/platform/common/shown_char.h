// What the native builds send a terminal or console for one character of a
// text: the character itself; the PC glyph for a code below 32 or DEL,
// except CR, LF, BS and BEL, which act; '?' for a character that must not
// reach a terminal (IsUnshowable).
#pragma once

#include <stdint.h>

#include "base/unicode.h"
#include "platform/common/cp437.h"

inline bool ActsOnScreen(uint32_t c)
{
    return c == 13 || c == 10 || c == 8 || c == 7;
}

inline uint32_t ShownChar(uint32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return c;
    if (c < 0x80)
        return ActsOnScreen(c) ? c : Cp437Glyph(static_cast<uint8_t>(c));
    return IsUnshowable(c) ? '?' : c;
}
