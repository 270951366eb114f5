// Fixed-size texts of PC character codes: no heap, no terminator.
#pragma once

#include <stdint.h>

// A stored text: 0 to 80 characters. Storing more keeps the first 80.
struct Text80 {
    uint8_t Len;
    uint8_t Ch[80];

    uint8_t Last() const { return Len ? Ch[Len - 1] : 0; }
};

// A value being built by concatenation: up to 255 characters before it is stored.
struct Text255 {
    uint8_t Len;
    uint8_t Ch[255];
};

void StoreText(Text80& dst, const uint8_t* src, uint32_t n);
void StoreText(Text80& dst, const Text255& src);
void StoreText(Text80& dst, const char* zstr);

// Appends whatever fits in 255 characters.
void Append(Text255& dst, const uint8_t* src, uint32_t n);
void Append(Text255& dst, const Text80& src);
void Append(Text255& dst, uint8_t ch);

// Characters from 1-based position start, at most count of them (clipped to the text).
Text80 SubText(const Text80& src, uint32_t start, uint32_t count);

// 1-based position of the first ch in text, 0 when absent.
uint32_t KeyPos(uint8_t ch, const Text80& text);

// a..z to A..Z; every other code, those above 127 included, unchanged.
uint8_t UpCaseAscii(uint8_t ch);
