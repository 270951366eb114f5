// What the console writes for any text, UTF-8 or not, in a UTF-8 locale and
// in plain ASCII: no control code but CR, LF, BS and BEL, no escape
// sequence, nothing a terminal must not get; in UTF-8 each character of the
// text as itself, its PC glyph (a control code) or '?' (what must not be
// shown, and what is not UTF-8).
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include <memory>

#include "base/unicode.h"
#include "fuzz_check.h"
#include "platform/common/cp437.h"
#include "platform/posix/layer.h"

namespace {

bool Acts(uint32_t c)
{
    return c == 7 || c == 8 || c == 10 || c == 13;
}

// The next character written, read back by the C library.
uint32_t ReadBack(const uint8_t* out, uint32_t len, uint32_t& i)
{
    mbstate_t st{};
    wchar_t w = 0;
    const size_t r = mbrtowc(&w, reinterpret_cast<const char*>(out + i), len - i, &st);
    CHECK(r != static_cast<size_t>(-1) && r != static_cast<size_t>(-2) && r != 0);
    i += static_cast<uint32_t>(r);
    return static_cast<uint32_t>(w);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        fprintf(stderr, "render_fuzz: the C.UTF-8 locale is missing\n");
        abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size)
{
    const auto n = static_cast<uint32_t>(size);
    std::unique_ptr<uint8_t[]> out(new uint8_t[n * MaxRenderedBytes + 1]);

    // Plain ASCII: one byte for each character or each part not UTF-8.
    uint32_t len = RenderText(in, n, false, out.get());
    CHECK(len <= n);
    for (uint32_t i = 0; i < len; ++i)
        CHECK((out[i] >= 32 && out[i] < 127) || Acts(out[i]));

    // UTF-8: valid, one character for each of the text's, none of them C0
    // (but the four), DEL, C1 or any other unshowable one.
    len = RenderText(in, n, true, out.get());
    CHECK(len <= n * MaxRenderedBytes);
    uint32_t o = 0;
    for (uint32_t i = 0; i < n;) {
        uint32_t cp = 0;
        const int k = DecodeUtf8(in + i, n - i, cp);
        i += k > 0 ? static_cast<uint32_t>(k) : k < 0 ? static_cast<uint32_t>(-k) : n - i;
        CHECK(o < len);
        const uint32_t shown = ReadBack(out.get(), len, o);
        CHECK(shown >= 32 || Acts(shown));
        CHECK(shown != 0x7F && !IsUnshowable(shown));
        if (k <= 0)
            CHECK(shown == '?');
        else if (cp < 0x80 && !Acts(cp) && (cp < 32 || cp == 0x7F))
            CHECK(shown == Cp437Glyph(static_cast<uint8_t>(cp)));
        else
            CHECK(shown == cp || (shown == '?' && IsUnshowable(cp)));
    }
    CHECK(o == len);
    return 0;
}
