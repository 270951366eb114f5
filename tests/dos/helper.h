// What the DOS test helpers share besides PLYN's own command-line words
// (ArgCount, ArgWord): far writes and writing a whole file.
#pragma once

#include <stdint.h>

#include "base/text80.h"

bool ArgIs(const Text80& word, const char* text);
// Hex digits to a number; false when a character is not one.
bool ParseHex(const Text80& word, uint32_t first, uint16_t& value);

void PokeByte(uint16_t seg, uint16_t off, uint8_t v);
void PokeWord(uint16_t seg, uint16_t off, uint16_t v);
uint16_t OwnSegment();

// Creates (or truncates) name and writes n bytes; false on failure.
bool WriteWholeFile(const Text80& name, const uint8_t* data, uint16_t n);

[[noreturn]] void Quit(uint8_t code);
