// The unattended timeout, PLYN_TIMEOUT=N or N,K: each wait for a key that
// lasts N seconds ends as if K (Ctrl-C, 3, when K is not given) had been
// typed. Each platform reads the variable and times its own waits.
#pragma once

#include <stdint.h>

#include "base/text80.h"

// The variable's name, for the platforms that look it up, and the most
// characters of a value taken: a longer one is refused.
inline constexpr char KeyTimeoutName[] = "PLYN_TIMEOUT";
constexpr uint32_t KeyTimeoutMaxLength = 32;

#if PLYN_CHAR_BITS != 8
// The value as characters, composed (NFC) as keys are, as each native
// platform reads it: UTF-8 (POSIX), UTF-16 (Windows). DOS takes its bytes
// as they are. The count of characters, or -1 when the value is not valid
// text or has more than KeyTimeoutMaxLength.
int32_t KeyTimeoutCharsOfUtf8(const uint8_t* p, uint32_t n, Char* chars);
int32_t KeyTimeoutCharsOfUtf16(const uint16_t* p, uint32_t n, Char* chars);
#endif

struct KeyTimeout {
    uint32_t Seconds;  // 0: no timeout
    Char Key;
};

// The value's n characters (n < 0: refused by the reading) as a timeout:
// false when the value is malformed. An empty value is no timeout.
bool ParseKeyTimeout(const Char* value, int32_t n, KeyTimeout& t);

// ParseKeyTimeout, and the result kept for the waits. A malformed value
// writes a one-line message and ends with 99; the platform calls this
// before anything else is written.
void StartKeyTimeout(const Char* value, int32_t n);

// The wait in seconds, or 0 when there is none.
uint32_t KeyTimeoutSeconds();
// The same in milliseconds, or -1 when there is none.
int32_t KeyTimeoutMs();
// The key the clock types.
Char KeyTimeoutKey();
