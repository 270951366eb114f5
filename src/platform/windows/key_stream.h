// Keys without a console: bytes from standard input, a pipe, a file or
// anything else. Only the bytes of the keys used leave the input.
#pragma once

#include <stdint.h>
#include <windows.h>

// The bytes read and not yet used, as NextByteKey (common/byte_keys.h)
// reads them: one of these for each key.
struct KeyStream {
    // When the wait for the key ends (GetTickCount64), or 0 for never.
    ULONGLONG Deadline;

    const uint8_t* Held();
    uint32_t HeldCount();
    bool Wait(int32_t ms);
    void Use(uint32_t n);
};
