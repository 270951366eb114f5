// Keys without a console: bytes from standard input, a pipe, a file or
// anything else. Only the bytes of the keys used leave the input.
#pragma once

#include <stdint.h>

// The bytes read and not yet used, and how many there are.
const uint8_t* HeldKeyBytes();
uint32_t HeldKeyCount();

// Waits at most timeoutMs (INFINITE: for ever) for more bytes. False when
// none came; the end of input with nothing held ends the program.
bool ReadMoreKeyBytes(uint32_t timeoutMs);

// The decoder has taken n bytes.
void UseKeyBytes(uint32_t n);
