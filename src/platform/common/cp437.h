// Code page 437, the PC character set, and its bridge to Unicode and UTF-8.
#pragma once

#include <stdint.h>

#include "base/utf8.h"

// Unicode code point of the glyph a PC screen shows for code c.
uint32_t Cp437Glyph(uint8_t c);

// Bytes taken as code page 437 codes to UTF-8: ASCII, controls and DEL
// included, stays; 128..255 become their glyphs. out needs room for 3n
// bytes; returns the length.
uint32_t Cp437ToUtf8(const uint8_t* in, uint32_t n, uint8_t* out);
