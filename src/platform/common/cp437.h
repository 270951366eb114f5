// Code page 437, the PC character set, and its bridge to Unicode and UTF-8.
#pragma once

#include <stdint.h>

#include "base/utf8.h"

// Unicode code point of the glyph a PC screen shows for code c.
uint32_t Cp437Glyph(uint8_t c);

// The code 128..255 whose glyph is cp, or -1 when there is none.
int Cp437HighCode(uint32_t cp);

// The code page 437 code of cp: ASCII stays, a character with a code of
// 128..255 takes it; -1 for anything else (a glyph of a control code
// included).
int Cp437CodeOf(uint32_t cp);

// The same with '?' for a character that has no code.
uint8_t Cp437Code(uint32_t cp);

// Text in decomposed form (a letter, then a combining mark of U+0300 to
// U+036F): when cp is a mark that joins the letter out[n-1] into one code
// page 437 letter (e and U+0301 make 130, e acute), makes out[n-1] that
// letter and returns true.
bool JoinMark(uint32_t cp, uint8_t* out, uint32_t n);

// Adds character cp to the codes out[0..n): joined to the letter before it
// or appended as Cp437Code. Returns the new count.
inline uint32_t AddCp437(uint32_t cp, uint8_t* out, uint32_t n)
{
    if (JoinMark(cp, out, n))
        return n;
    out[n] = Cp437Code(cp);
    return n + 1;
}

// Bytes taken as code page 437 codes to UTF-8: ASCII, controls and DEL
// included, stays; 128..255 become their glyphs. out needs room for 3n
// bytes; returns the length.
uint32_t Cp437ToUtf8(const uint8_t* in, uint32_t n, uint8_t* out);

// UTF-8 text to code page 437, character by character as AddCp437 adds
// them; invalid bytes become one '?'. out needs room for n bytes; returns
// the length.
uint32_t Utf8ToCp437(const uint8_t* in, uint32_t n, uint8_t* out);
