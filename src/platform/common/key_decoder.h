// Turns the bytes a terminal sends into PC keystrokes: a character code, or
// 0 and a scan code for keys that have no character.
#pragma once

#include <stdint.h>

struct DecodedKey {
    uint32_t Consumed;  // bytes used; 0: a sequence has begun, wait for more
    int Code;           // 0..255, or -1 when the bytes were discarded
    uint8_t Scan;       // with Code 0: the PC scan code
    // The discarded bytes began a sequence too long to wait for; the bytes
    // that follow are its rest until it ends. Pass it to the next call.
    bool InSequence;
};

// Decodes the first key of p[0..n), n > 0. With final set (the wait for the
// rest of a sequence is over, or no more bytes can come) it always consumes.
// inSequence: the InSequence of the previous result; false after a flush.
// highCodes: for a terminal in an 8-bit charset, the code of each byte
// 0x80..0xFF (0: no key); nullptr for UTF-8.
DecodedKey DecodeKey(const uint8_t* p, uint32_t n, bool final, bool inSequence = false,
                     const uint8_t* highCodes = nullptr);

// Longest sequence the decoder waits for; anything longer is discarded.
constexpr uint32_t MaxKeySequence = 32;
