// What the console writes for any code page 437 text, in a UTF-8 locale and
// in any other: no control code but CR, LF, BS and BEL, no escape sequence,
// and in UTF-8 every code comes back from its glyph.
#include <locale.h>
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#include <memory>

#include "fuzz_check.h"
#include "platform/common/cp437.h"
#include "platform/posix/layer.h"

namespace {

bool Acts(uint32_t c)
{
    return c == 7 || c == 8 || c == 10 || c == 13;
}

// What reading the glyph back gives: the code itself, the blank for 0 (its
// glyph), '?' for the glyphs of other control codes and DEL.
uint8_t BackFromGlyph(uint8_t c)
{
    if (c == 0)
        return ' ';
    if ((c < 32 && !Acts(c)) || c == 127)
        return '?';
    return c;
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

    // Another locale: one plain ASCII byte a code.
    uint32_t len = RenderCp437(in, n, false, out.get());
    CHECK(len == n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t c = out[i];
        CHECK((c >= 32 && c < 127) || Acts(c));
        CHECK(c == ((in[i] >= 32 && in[i] < 127) || Acts(in[i]) ? in[i] : '?'));
    }

    // UTF-8: valid, one character a code, none of them C0 (but the four),
    // DEL or C1.
    len = RenderCp437(in, n, true, out.get());
    CHECK(len <= n * MaxRenderedBytes);
    uint32_t chars = 0;
    for (uint32_t i = 0; i < len; ++chars) {
        mbstate_t st{};
        wchar_t w = 0;
        const size_t r = mbrtowc(&w, reinterpret_cast<const char*>(out.get() + i), len - i, &st);
        CHECK(r != static_cast<size_t>(-1) && r != static_cast<size_t>(-2) && r != 0);
        const auto cp = static_cast<uint32_t>(w);
        CHECK(cp >= 32 || Acts(cp));
        CHECK(cp < 0x7F || cp > 0x9F);
        CHECK(chars < n && (Acts(in[chars]) == Acts(cp)));
        i += static_cast<uint32_t>(r);
    }
    CHECK(chars == n);

    std::unique_ptr<uint8_t[]> back(new uint8_t[len + 1]);
    const uint32_t backLen = Utf8ToCp437(out.get(), len, back.get());
    CHECK(backLen == n);
    for (uint32_t i = 0; i < n; ++i)
        CHECK(back[i] == BackFromGlyph(in[i]));
    return 0;
}
