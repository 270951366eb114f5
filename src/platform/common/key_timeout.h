// The unattended timeout, PLYN_TIMEOUT=N or N,K: each wait for a key that
// lasts N seconds ends as if K (Ctrl-C, 3, when K is not given) had been
// typed. Each platform reads the variable and times its own waits.
#pragma once

#include <stdint.h>

// The variable's name, for the platforms that look it up, and the most
// codes of a value taken: a longer one is refused.
inline constexpr char KeyTimeoutName[] = "PLYN_TIMEOUT";
constexpr uint32_t KeyTimeoutMaxLength = 32;

// The value as PC character codes, as each platform reads it: UTF-8 (POSIX)
// each character its code, UTF-16 (Windows) each unit its code. The count
// of codes, or -1 when one has none or there are more than
// KeyTimeoutMaxLength.
int32_t KeyTimeoutCodesOfUtf8(const uint8_t* p, uint32_t n, uint8_t* codes);
int32_t KeyTimeoutCodesOfUtf16(const uint16_t* p, uint32_t n, uint8_t* codes);

struct KeyTimeout {
    uint32_t Seconds;  // 0: no timeout
    uint8_t Key;
};

// The value's n codes (n < 0: refused by the reading) as a timeout: false
// when the value is malformed. An empty value is no timeout.
bool ParseKeyTimeout(const uint8_t* value, int32_t n, KeyTimeout& t);

// ParseKeyTimeout, and the result kept for the waits. A malformed value
// writes a one-line message and ends with 99; the platform calls this
// before anything else is written.
void StartKeyTimeout(const uint8_t* value, int32_t n);

// The wait in seconds, or 0 when there is none.
uint32_t KeyTimeoutSeconds();
// The same in milliseconds, or -1 when there is none.
int32_t KeyTimeoutMs();
// The key the clock types.
uint8_t KeyTimeoutKey();
