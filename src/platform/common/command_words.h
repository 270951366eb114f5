// Splitting a command tail into words: a word is a maximal run of codes
// above 32; quotes have no meaning here.
#pragma once

#include <stdint.h>

// Finds the next word at or after pos; on success sets start and len and
// moves pos past the word.
bool NextWord(const uint8_t* tail, uint32_t n, uint32_t& pos, uint32_t& start, uint32_t& len);
