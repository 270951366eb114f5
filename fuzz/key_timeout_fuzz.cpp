// PLYN_TIMEOUT's value as each build reads it: POSIX takes the variable's
// UTF-8 (KeyTimeoutCharsOfUtf8), Windows its UTF-16 (KeyTimeoutCharsOfUtf16)
// and DOS its bytes as they are, each giving characters for
// ParseKeyTimeout. Input: the value's bytes. Checked against a plain model
// of the form (N or N,K; N 1..86400; K one character above 32), and the
// readings against each other: text read as UTF-8 and as the same text in
// UTF-16 gives the same characters.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_check.h"
#include "base/utf8.h"
#include "platform/common/key_timeout.h"

namespace {

// The model: the seconds and the key, or seconds 0 for no timeout; false
// for a value that is refused.
bool Model(const std::vector<Char>& codes, KeyTimeout& t)
{
    t = KeyTimeout{0, 3};
    if (codes.empty())
        return true;
    size_t digits = 0;
    while (digits < codes.size() && codes[digits] >= '0' && codes[digits] <= '9')
        ++digits;
    if (digits == 0)
        return false;
    size_t first = 0;  // leading zeros do not count
    while (first + 1 < digits && codes[first] == '0')
        ++first;
    if (digits - first > 5)
        return false;
    uint32_t seconds = 0;
    for (size_t i = first; i < digits; ++i)
        seconds = seconds * 10 + (codes[i] - '0');
    if (seconds < 1 || seconds > 86400)
        return false;
    if (digits < codes.size()) {
        if (codes.size() - digits != 2 || codes[digits] != ',' || codes[digits + 1] <= 32)
            return false;
        t.Key = codes[digits + 1];
    }
    t.Seconds = seconds;
    return true;
}

void CheckParse(const Char* codes, int32_t n)
{
    KeyTimeout got{};
    const bool ok = ParseKeyTimeout(codes, n, got);
    if (n < 0) {
        CHECK(!ok);
        return;
    }
    KeyTimeout want{};
    CHECK(ok == Model(std::vector<Char>(codes, codes + n), want));
    if (ok)
        CHECK(got.Seconds == want.Seconds && got.Key == want.Key);
}

// The UTF-16 units of valid UTF-8, or false.
bool Utf16Of(const uint8_t* p, uint32_t n, std::vector<uint16_t>& units)
{
    while (n > 0) {
        uint32_t cp = 0;
        const int len = DecodeUtf8(p, n, cp);
        if (len <= 0)
            return false;
        if (cp >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
        p += len;
        n -= static_cast<uint32_t>(len);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4 * KeyTimeoutMaxLength + 8)
        return 0;
    const auto n = static_cast<uint32_t>(size);

    // POSIX: valid UTF-8 is read, composed, and ASCII stays itself.
    Char fromUtf8[KeyTimeoutMaxLength];
    const int32_t utf8 = KeyTimeoutCharsOfUtf8(data, n, fromUtf8);
    CHECK(utf8 >= -1 && utf8 <= static_cast<int32_t>(KeyTimeoutMaxLength));
    CheckParse(fromUtf8, utf8);
    bool ascii = n <= KeyTimeoutMaxLength;
    for (uint32_t i = 0; i < n; ++i)
        ascii = ascii && data[i] < 0x80;
    if (ascii) {
        CHECK(utf8 == static_cast<int32_t>(n));
        for (uint32_t i = 0; i < n; ++i)
            CHECK(fromUtf8[i] == data[i]);
    }

    // Windows: the same text as UTF-16 reads the same, pairs and all,
    // whenever the UTF-8 is valid.
    std::vector<uint16_t> units;
    if (Utf16Of(data, n, units)) {
        Char fromUtf16[KeyTimeoutMaxLength];
        const int32_t utf16 = KeyTimeoutCharsOfUtf16(units.data(), static_cast<uint32_t>(units.size()),
                                                     fromUtf16);
        CHECK(utf16 == utf8);
        for (int32_t i = 0; i < utf16; ++i)
            CHECK(fromUtf16[i] == fromUtf8[i]);
        CheckParse(fromUtf16, utf16);
    }
    // The input's bytes as UTF-16LE units, halves of pairs and all: a half
    // alone refuses the value.
    std::vector<uint16_t> raw;
    for (size_t i = 0; i + 1 < size; i += 2)
        raw.push_back(static_cast<uint16_t>(data[i] | data[i + 1] << 8));
    Char fromRaw[KeyTimeoutMaxLength];
    const int32_t rawCount = KeyTimeoutCharsOfUtf16(raw.data(), static_cast<uint32_t>(raw.size()), fromRaw);
    for (int32_t i = 0; i < rawCount; ++i)
        CHECK(fromRaw[i] < 0xD800 || fromRaw[i] > 0xDFFF);
    CheckParse(fromRaw, rawCount);

    // DOS: the environment's bytes are the characters.
    std::vector<Char> bytes(data, data + size);
    CheckParse(bytes.data(), size > KeyTimeoutMaxLength ? -1 : static_cast<int32_t>(size));
    return 0;
}
