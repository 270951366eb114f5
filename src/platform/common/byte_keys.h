// Keys that come as bytes (a POSIX terminal or standard input, standard
// input on Windows without a console): the loop that feeds the held bytes
// to the decoder, waiting for the rest of a sequence a short while.
#pragma once

#include <stdint.h>

#include "platform/common/key_decoder.h"

// What the decoder is shown at a time.
constexpr uint32_t KeyWindow = 2 * MaxKeySequence;

// Given by the platform.

// The bytes read and not yet used, and how many there are.
const uint8_t* HeldKeyBytes();
uint32_t HeldKeyCount();

// Waits at most timeoutMs for more key bytes; -1: for the first byte of a
// key, for ever or as long as the unattended timeout (KeyTimeoutMs) lasts.
// False when none came; the end of input with nothing held ends the
// program.
bool WaitForKeyBytes(int timeoutMs);

// The decoder has taken n bytes.
void UseKeyBytes(uint32_t n);

// Given here.

// The next key of the held bytes, reading more as needed: Code 0..255, and
// with Code 0 the scan code in Scan; the timeout's key when the wait for a
// key runs out. inSequence carries the decoder's state
// from one key to the next; false at the start and after a flush.
DecodedKey NextByteKey(bool& inSequence);
