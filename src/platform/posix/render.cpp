// Codes to the bytes the terminal shows, and the locale that says which kind.
#include "platform/posix/layer.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/common/cp437.h"
#include "platform/common/line_scan.h"

namespace {

// True when all 16 bytes at p are printable ASCII.
inline bool Printable16(const uint8_t* p)
{
#if defined(PLYN_VECTOR_SCAN)
    return LaneBits(PrintableLanes(LoadLanes(p))) == 0xFFFF;
#else
    (void)p;
    return false;
#endif
}

// The codes that go out as they are.
inline bool PassesAsIs(uint8_t c)
{
    return (c >= 32 && c < 127) || c == 13 || c == 10 || c == 8 || c == 7;
}

} // namespace

// Code by code, but runs of 16 plain codes are copied whole.
uint32_t RenderCp437(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out)
{
    uint32_t o = 0;
    uint32_t i = 0;
    for (; i + 16 <= n && Printable16(in + i); i += 16, o += 16)
        __builtin_memcpy(out + o, in + i, 16);
    for (; i < n; ++i) {
        const uint8_t c = in[i];
        if (PassesAsIs(c))
            out[o++] = c;
        else if (utf8)
            o += EncodeUtf8(Cp437Glyph(c), out + o);
        else
            out[o++] = '?';
    }
    return o;
}

namespace {

// A locale name without a character set (en_US) still has one where the
// locale is installed; C, POSIX and names unknown here count as UTF-8.
bool NamelessCharsetIsUtf8(const char* name)
{
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t{});
    if (loc == locale_t{})
        return true;
    // Not nl_langinfo_l: a statically linked glibc answers it for the
    // global locale, whatever loc is.
    const locale_t before = uselocale(loc);
    const char* set = nl_langinfo(CODESET);
    const bool utf8 = strcmp(set, "UTF-8") == 0 || strcmp(set, "ANSI_X3.4-1968") == 0;
    uselocale(before);
    freelocale(loc);
    return utf8;
}

} // namespace

bool LocaleIsUtf8()
{
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = getenv(var);
        if (v != nullptr && *v != 0) {
            name = v;
            break;
        }
    }
    if (name == nullptr)
        return true;
    const char* dot = strchr(name, '.');
    if (dot == nullptr)
        return NamelessCharsetIsUtf8(name);
    char set[16];
    size_t n = 0;
    for (const char* c = dot + 1; *c != 0 && *c != '@' && n + 1 < sizeof set; ++c)
        if (*c != '-' && *c != '_')
            set[n++] = static_cast<char>(*c | 0x20);
    set[n] = 0;
    return strcmp(set, "utf8") == 0;
}
