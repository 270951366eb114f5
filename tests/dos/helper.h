// What the DOS test helpers share: their command-line words, far writes
// and writing a whole file.
#pragma once

#include <stdint.h>

#include "front/text80.h"

// The command tail's words (1-based, as PLYN counts them).
uint32_t HelperArgCount();
Text80 HelperArg(uint32_t i);
bool ArgIs(const Text80& word, const char* text);
// Hex digits to a number; false when a character is not one.
bool ParseHex(const Text80& word, uint32_t first, uint16_t& value);

void PokeByte(uint16_t seg, uint16_t off, uint8_t v);
void PokeWord(uint16_t seg, uint16_t off, uint16_t v);
uint16_t OwnSegment();

// Creates (or truncates) name and writes n bytes; false on failure.
bool WriteWholeFile(const Text80& name, const uint8_t* data, uint16_t n);

[[noreturn]] void Quit(uint8_t code);
