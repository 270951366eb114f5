// The UTF-8 decoder, step by step against the C library's own, and code
// page 437 bytes to UTF-8, as a line that is not UTF-8 is shown: any bytes.
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include <memory>

#include "fuzz_check.h"
#include "platform/common/cp437.h"

namespace {

// The C library's verdict on p[0..n): the length of a whole character, 0 when
// p is only the start of one, -1 when it is not UTF-8. glibc still takes the
// old forms beyond U+10FFFF; those are not UTF-8.
int LibcChar(const uint8_t* p, size_t n, uint32_t& cp)
{
    mbstate_t st{};
    wchar_t w = 0;
    const size_t r = mbrtowc(&w, reinterpret_cast<const char*>(p), n, &st);
    if (r == static_cast<size_t>(-2))
        return 0;
    if (r == static_cast<size_t>(-1))
        return -1;
    cp = static_cast<uint32_t>(w);
    if (cp > 0x10FFFF)
        return -1;
    return r == 0 ? 1 : static_cast<int>(r);
}

// Whether p[0..k) begins some well-formed character: try every second byte
// (only it carries limits beyond the lead) and fill the rest with 0x80.
bool ValidStart(const uint8_t* p, size_t k)
{
    for (size_t len = k; len <= 4; ++len) {
        for (int second = 0x80; second <= 0xBF; ++second) {
            uint8_t c[4] = {0x80, 0x80, 0x80, 0x80};
            for (size_t i = 0; i < k; ++i)
                c[i] = p[i];
            if (k == 1)
                c[1] = static_cast<uint8_t>(second);
            uint32_t cp = 0;
            if (LibcChar(c, len, cp) == static_cast<int>(len) && cp >= 0x80)
                return true;
            if (k > 1)
                break;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        fprintf(stderr, "utf8_fuzz: the C.UTF-8 locale is missing\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size)
{
    const auto n = static_cast<uint32_t>(size);
    for (size_t i = 0; i < n;) {
        uint32_t cp = 0;
        const int step = DecodeUtf8(in + i, static_cast<uint32_t>(n - i), cp);
        uint32_t libcCp = 0;
        const int libc = LibcChar(in + i, n - i, libcCp);
        if (step > 0) {
            // A whole character: the C library reads the same one.
            CHECK(libc == step && libcCp == cp);
            i += static_cast<size_t>(step);
            continue;
        }
        // Not a character: the longest part that could have begun one (at
        // least one byte), or the unfinished end.
        CHECK(libc <= 0);
        const size_t bad = step < 0 ? static_cast<size_t>(-step) : n - i;
        CHECK(bad >= 1 && bad <= 3 && i + bad <= n);
        CHECK(in[i] >= 0x80);
        if (step == 0 || bad > 1 || ValidStart(in + i, 1))
            CHECK(ValidStart(in + i, bad));
        if (step < 0 && i + bad < n)
            CHECK(!ValidStart(in + i, bad + 1));
        if (step == 0)
            CHECK(libc == 0);
        i += bad;
    }

    // The bytes of a line that is not UTF-8, as code page 437: valid UTF-8
    // the C library reads as one character a byte, each the byte itself
    // below 128 and its glyph above.
    std::unique_ptr<uint8_t[]> glyphs(new uint8_t[3 * n + 1]);
    const uint32_t glyphLen = Cp437ToUtf8(in, n, glyphs.get());
    uint32_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t cp = 0;
        const int k = LibcChar(glyphs.get() + at, glyphLen - at, cp);
        CHECK(k > 0 && cp == (in[i] < 0x80 ? in[i] : Cp437Glyph(in[i])));
        at += static_cast<uint32_t>(k);
    }
    CHECK(at == glyphLen);
    return 0;
}
