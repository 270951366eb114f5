// A text file's bytes on their way to the native text rules. A byte-order
// mark at the very start says how the file is written: a UTF-8 mark is
// dropped, and UTF-16 (FF FE little-endian, FE FF big-endian) becomes UTF-8
// before the line rules see it; without a mark the bytes pass as they are.
#pragma once

#include <stdint.h>

#include "platform/common/line_reader.h"

// Starts r on the file whose raw reads fill makes, by the native text rules
// and through the one text source there is (one file is open at a time).
void StartNativeText(LineReader& r, int (*fill)(void*, uint8_t*, uint32_t, uint32_t&), void* ctx,
                     uint8_t* buf, uint32_t cap);
