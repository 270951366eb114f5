// The unattended timeout, PLYN_TIMEOUT=N or N,K: each wait for a key that
// lasts N seconds ends as if K (Ctrl-C, 3, when K is not given) had been
// typed. Each platform reads the variable and times its own waits.
#pragma once

#include <stdint.h>

// The variable's name, for the platforms that look it up, and the most
// codes of a value taken: a longer one is refused.
inline constexpr char KeyTimeoutName[] = "PLYN_TIMEOUT";
constexpr uint32_t KeyTimeoutMaxLength = 32;

// Takes the variable's value as n PC character codes; n < 0: the value
// holds a character that has none, or is too long. An empty value leaves
// no timeout. A value of any other form writes a one-line message and ends
// with 99; the platform calls this before anything else is written.
void StartKeyTimeout(const uint8_t* value, int32_t n);

// The wait in seconds, or 0 when there is none.
uint32_t KeyTimeoutSeconds();
// The same in milliseconds, or -1 when there is none.
int32_t KeyTimeoutMs();
// The key the clock types.
uint8_t KeyTimeoutKey();
