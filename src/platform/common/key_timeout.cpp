#include "platform/common/key_timeout.h"

#include "platform/platform.h"

namespace {

constexpr uint32_t MostSeconds = 86400;

uint32_t WaitSeconds;
uint8_t TypedKey = 3;

// N, then nothing or a comma and one character. A code of 32 or less splits
// command-line words, so no key list holds it and its wait would never end.
bool Parse(const uint8_t* p, uint32_t n)
{
    uint32_t i = 0;
    uint32_t seconds = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        seconds = seconds * 10 + (p[i] - '0');
        if (seconds > MostSeconds)
            return false;
        ++i;
    }
    if (i == 0 || seconds == 0)
        return false;
    if (i < n) {
        if (p[i] != ',' || n - i != 2 || p[i + 1] <= 32)
            return false;
        TypedKey = p[i + 1];
    }
    WaitSeconds = seconds;
    return true;
}

} // namespace

void StartKeyTimeout(const uint8_t* value, int32_t n)
{
    if (n == 0)
        return;
    if (n > 0 && Parse(value, static_cast<uint32_t>(n)))
        return;
    ConWriteLn("Invalid PLYN_TIMEOUT value! Use N or N,K: N seconds (1-86400), K one key");
    ExitWith(ExitError);
}

uint32_t KeyTimeoutSeconds()
{
    return WaitSeconds;
}

int32_t KeyTimeoutMs()
{
    return WaitSeconds == 0 ? -1 : static_cast<int32_t>(WaitSeconds * 1000);
}

uint8_t KeyTimeoutKey()
{
    return TypedKey;
}
