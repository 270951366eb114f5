// Where key bytes come from: the terminal, or without one standard input as
// a pipe, a regular file or anything else. Holds the bytes read and not yet
// used by the decoder.
#pragma once

#include <stdint.h>

#include "platform/common/byte_keys.h"

// HeldKeyBytes, HeldKeyCount and UseKeyBytes are in byte_keys.h; the
// KeyWindow there is on a terminal also all the type-ahead kept.

// Finds out what the key input is; once, before the first key is read.
void OpenKeySource();

// Reads more key bytes, waiting at most timeoutMs (-1: for ever). Returns
// false when the wait ran out. End of input or a hang-up ends the program.
bool ReadMoreKeyBytes(int timeoutMs);

// Without a terminal, takes key bytes that are already in the input, so no
// flush is needed for them: paged with piped keys, a page then costs no
// write, poll or read of its own.
bool TakeReadyKeyBytes();

// On a terminal, throws away the keys typed and not yet used.
void DropTerminalKeys();
