// A console key record as a PC keystroke.
#pragma once

#include <stdint.h>
#include <windows.h>

// The code ReadKey returns for the record: 1..255, or 0 with scan set to
// the PC BIOS scan code (INT 16h function 10h); -1 for a record that is no
// keystroke (key up, a modifier alone, a character without a PC code).
int KeyFromRecord(const KEY_EVENT_RECORD& k, uint8_t& scan);
