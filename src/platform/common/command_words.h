// Splitting a command tail into words: a word is a maximal run of codes
// above 32; quotes have no meaning here.
#pragma once

#include <stdint.h>

#include "base/text80.h"

// Finds the next word at or after pos; on success sets start and len and
// moves pos past the word.
bool NextWord(const uint8_t* tail, uint32_t n, uint32_t& pos, uint32_t& start, uint32_t& len);

// A tail split once into its words, for platforms whose tail may be long.
struct TailWords {
    const uint8_t* Tail;
    uint32_t* Start;  // room for (tail length) / 2 + 1 words
    uint32_t* Len;
    uint32_t Count;
};

// Finds every word of tail[0..n) into w, whose Start and Len are set.
void SplitTail(TailWords& w, const uint8_t* tail, uint32_t n);
// Word i (1..Count), as a Text80; empty for any other index.
Text80 TailWord(const TailWords& w, uint32_t i);
