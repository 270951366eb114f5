// Turns the bytes a terminal sends into keystrokes: a Unicode character, or
// 0 and a PC scan code for keys that have no character.
#pragma once

#include <stdint.h>

struct DecodedKey {
    uint32_t Consumed;  // bytes used; 0: a sequence has begun, wait for more
    int32_t Code;       // a character, or -1 when the bytes were discarded
    uint8_t Scan;       // with Code 0: the PC scan code
    // The discarded bytes began a sequence too long to wait for; the bytes
    // that follow are its rest until it ends. Pass it to the next call.
    bool InSequence;
    // The key is a character that ends where the bytes given end: marks
    // already in the input after it would still join it.
    bool Joinable;
};

// Decodes the first key of p[0..n), n > 0. With final set (the wait for the
// rest of a sequence is over, or no more bytes can come) it always consumes.
// inSequence: the InSequence of the previous result; false after a flush.
// UTF-8 characters are keys, each with the combining marks that follow it
// in p (composed with it where NFC composes them, else dropped).
// highChars: for a terminal in an 8-bit charset, the character of each byte
// 0x80..0xFF (0: no key); nullptr for UTF-8.
DecodedKey DecodeKey(const uint8_t* p, uint32_t n, bool final, bool inSequence = false,
                     const uint32_t* highChars = nullptr);

// Longest sequence the decoder waits for; anything longer is discarded.
constexpr uint32_t MaxKeySequence = 32;
