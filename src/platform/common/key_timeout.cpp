#include "platform/common/key_timeout.h"

#include "platform/platform.h"
#if PLYN_CHAR_BITS != 8
#include "base/unicode.h"
#include "base/utf8.h"
#endif

namespace {

constexpr uint32_t MostSeconds = 86400;

uint32_t WaitSeconds;
Char TypedKey = 3;

} // namespace

#if PLYN_CHAR_BITS != 8
namespace {

// Room to decode a value of the most characters and compose it.
constexpr uint32_t DecodeRoom = KeyTimeoutMaxLength * UnicodeDecompositionFactor;

// The n characters decoded into work, composed and given to chars.
int32_t Composed(uint32_t* work, uint32_t n, Char* chars)
{
    const int composed = ComposeNfc(work, n, DecodeRoom);
    if (composed < 0 || composed > static_cast<int>(KeyTimeoutMaxLength))
        return -1;
    for (int i = 0; i < composed; ++i)
        chars[i] = work[i];
    return composed;
}

} // namespace

int32_t KeyTimeoutCharsOfUtf8(const uint8_t* p, uint32_t n, Char* chars)
{
    uint32_t work[DecodeRoom];
    uint32_t count = 0;
    while (n > 0) {
        const int len = count < KeyTimeoutMaxLength ? DecodeUtf8(p, n, work[count]) : -1;
        if (len <= 0)
            return -1;
        ++count;
        p += len;
        n -= static_cast<uint32_t>(len);
    }
    return Composed(work, count, chars);
}

int32_t KeyTimeoutCharsOfUtf16(const uint16_t* p, uint32_t n, Char* chars)
{
    uint32_t work[DecodeRoom];
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t c = p[i];
        if (c >= 0xDC00 && c < 0xE000)
            return -1;  // half of a pair, alone
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 == n || p[i + 1] < 0xDC00 || p[i + 1] >= 0xE000)
                return -1;
            c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00u);
        }
        if (count == KeyTimeoutMaxLength)
            return -1;
        work[count++] = c;
    }
    return Composed(work, count, chars);
}
#endif

namespace {

// N, then nothing or a comma and one character. A code of 32 or less splits
// command-line words, so no key list holds it and its wait would never end.
// The results change only when the value is good.
inline bool Parse(const Char* p, uint32_t n, uint32_t& waitSeconds, Char& typedKey)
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

bool ParseKeyTimeout(const Char* value, int32_t n, KeyTimeout& t)
{
    t = KeyTimeout{0, 3};
    return n == 0 || (n > 0 && Parse(value, static_cast<uint32_t>(n), t.Seconds, t.Key));
}

void StartKeyTimeout(const Char* value, int32_t n)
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
    // The product is at most 86400000, which fits int32_t.
    return WaitSeconds == 0 ? -1 : static_cast<int32_t>(WaitSeconds * 1000);
}

Char KeyTimeoutKey()
{
    return TypedKey;
}
