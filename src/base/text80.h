// Fixed-size texts: no heap, no terminator.
//
// The character type is a build parameter. On DOS (PLYN_CHAR_BITS 8) a
// character is a PC code and a text holds 80 of them, one byte each. On the
// native builds a character is a Unicode code point, a text is kept in
// UTF-8, composed (NFC), and holds what fits in one row of 80 terminal
// columns: whole grapheme clusters, within a fixed number of bytes. UTF-8
// lets a line of ASCII stay the bytes it was read as, all the way to the
// screen.
#pragma once

#include <stdint.h>

#ifndef PLYN_CHAR_BITS
#define PLYN_CHAR_BITS 32
#endif

#if PLYN_CHAR_BITS == 8
using Char = uint8_t;
using TextSize = uint8_t;
constexpr uint32_t TextRoom = 80;           // bytes of a stored text
constexpr uint32_t BuildRoom = 255;         // bytes of a text being built
#else
using Char = uint32_t;
using TextSize = uint16_t;
constexpr uint32_t TextRoom = 512;          // 80 columns, marks and joiners
constexpr uint32_t BuildRoom = 255 * 4;     // 255 characters of any length
#endif

// The columns of one row: the most a stored text shows.
constexpr uint32_t TextColumns = 80;

// A stored text: 0 to 80 characters (natively 80 columns). Storing more
// keeps the first that fit.
struct Text80 {
    TextSize Len;  // bytes in Ch
    uint8_t Ch[TextRoom];

    Char Last() const;
};

// A value being built by concatenation: up to 255 characters before it is stored.
struct Text255 {
    uint16_t Len;
    uint8_t Ch[BuildRoom];
};

// src[0..n) is whole characters (natively valid UTF-8 in NFC).
void StoreText(Text80& dst, const uint8_t* src, uint32_t n);
void StoreText(Text80& dst, const Text255& src);
void StoreText(Text80& dst, const char* zstr);

// Appends whatever whole characters fit.
void Append(Text255& dst, const Text80& src);
void Append(Text255& dst, Char ch);

// Characters in text.
uint32_t Length(const Text80& text);

// True when nothing more can be stored after text's characters.
bool TextFull(const Text80& text);

// Characters from 1-based position start, at most count of them (clipped to the text).
Text80 SubText(const Text80& src, uint32_t start, uint32_t count);

// 1-based position of the first ch in text, 0 when absent.
uint32_t KeyPos(Char ch, const Text80& text);

// a..z to A..Z; every other code, those above 127 included, unchanged.
uint8_t UpCaseAscii(uint8_t ch);

// The case rule of keys: a..z on DOS, where the case of a code above 127
// depends on the code page loaded; natively every letter, by Unicode's
// simple upper-case mapping.
Char UpCaseKey(Char ch);
void UpCaseKeys(Text80& text);

#if PLYN_CHAR_BITS == 8
inline Char Text80::Last() const { return Len ? Ch[Len - 1] : 0; }
inline uint32_t Length(const Text80& text) { return text.Len; }
inline bool TextFull(const Text80& text) { return text.Len == TextRoom; }
inline Char UpCaseKey(Char ch) { return UpCaseAscii(ch); }
#endif
