// Keys without a console: bytes from standard input, a pipe, a file or
// anything else. Only the bytes of the keys used leave the input.
#pragma once

#include <stdint.h>

#include "platform/common/byte_keys.h"

// HeldKeyBytes, HeldKeyCount and UseKeyBytes are in byte_keys.h.

// Waits at most timeoutMs (INFINITE: for ever) for more bytes. False when
// none came; the end of input with nothing held ends the program.
bool ReadMoreKeyBytes(uint32_t timeoutMs);
