#include "platform/common/key_timeout.h"

#include "platform/common/cp437.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t MostSeconds = 86400;

uint32_t WaitSeconds;
uint8_t TypedKey = 3;

} // namespace

int32_t KeyTimeoutCodesOfUtf8(const uint8_t* p, uint32_t n, uint8_t* codes)
{
    int32_t count = 0;
    while (n > 0) {
        uint32_t cp = 0;
        const int len = DecodeUtf8(p, n, cp);
        const int code = len <= 0 ? -1 : Cp437CodeOf(cp);
        if (code < 0 || count == static_cast<int32_t>(KeyTimeoutMaxLength))
            return -1;
        codes[count++] = static_cast<uint8_t>(code);
        p += len;
        n -= static_cast<uint32_t>(len);
    }
    return count;
}

int32_t KeyTimeoutCodesOfUtf16(const uint16_t* p, uint32_t n, uint8_t* codes)
{
    if (n > KeyTimeoutMaxLength)
        return -1;
    // Half of a surrogate pair has no code.
    for (uint32_t i = 0; i < n; ++i) {
        const int code = Cp437CodeOf(p[i]);
        if (code < 0)
            return -1;
        codes[i] = static_cast<uint8_t>(code);
    }
    return static_cast<int32_t>(n);
}

namespace {

// N, then nothing or a comma and one character. A code of 32 or less splits
// command-line words, so no key list holds it and its wait would never end.
// The results change only when the value is good.
inline bool Parse(const uint8_t* p, uint32_t n, uint32_t& waitSeconds, uint8_t& typedKey)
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
        typedKey = p[i + 1];
    }
    waitSeconds = seconds;
    return true;
}

} // namespace

bool ParseKeyTimeout(const uint8_t* value, int32_t n, KeyTimeout& t)
{
    t = KeyTimeout{0, 3};
    return n == 0 || (n > 0 && Parse(value, static_cast<uint32_t>(n), t.Seconds, t.Key));
}

void StartKeyTimeout(const uint8_t* value, int32_t n)
{
    if (n == 0)
        return;
    if (n > 0 && Parse(value, static_cast<uint32_t>(n), WaitSeconds, TypedKey))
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
