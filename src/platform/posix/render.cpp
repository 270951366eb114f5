// Codes to the bytes the terminal shows, and the locale that says which kind.
#include "platform/posix/layer.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/common/charsets.h"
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

// What each code becomes outside UTF-8: its glyph's byte in the locale's
// 8-bit charset, '?' where that lacks it (all '?' in plain ASCII).
struct ByteTable {
    uint8_t Of[256];
};
constexpr ByteTable AllUnknown()
{
    ByteTable t{};
    for (uint8_t& b : t.Of)
        b = '?';
    return t;
}
ByteTable EightBitByte = AllUnknown();

// The charset's keys: the character of byte 0x80 + i, 0 for none.
uint32_t KeyChars[128];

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
            out[o++] = EightBitByte.Of[c];
    }
    return o;
}

namespace {

// The charset a locale name's charset part (name[0..len)) means: UTF-8, one
// of the 8-bit ones, or plain ASCII for one unknown here.
TerminalCharset CharsetNamed(const char* name, size_t len)
{
    char folded[16];
    size_t n = 0;
    for (size_t i = 0; i < len && n + 1 < sizeof folded; ++i)
        if (name[i] != '-' && name[i] != '_')
            folded[n++] = static_cast<char>(name[i] | 0x20);
    folded[n] = 0;
    if (strcmp(folded, "utf8") == 0)
        return {true, nullptr};
    return {false, FindCharset(name, len)};
}

// A locale name without a character set (en_US) still has one where the
// locale is installed; C, POSIX and names unknown here count as UTF-8.
TerminalCharset NamelessCharset(const char* name)
{
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t{});
    if (loc == locale_t{})
        return {true, nullptr};
    // Not nl_langinfo_l: a statically linked glibc answers it for the
    // global locale, whatever loc is.
    const locale_t before = uselocale(loc);
    const char* set = nl_langinfo(CODESET);
    const bool ascii = strcmp(set, "ANSI_X3.4-1968") == 0;
    const TerminalCharset found =
        ascii ? TerminalCharset{true, nullptr} : CharsetNamed(set, strlen(set));
    uselocale(before);
    freelocale(loc);
    return found;
}

TerminalCharset FindTerminalCharset()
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
        return {true, nullptr};
    const char* dot = strchr(name, '.');
    if (dot == nullptr)
        return NamelessCharset(name);
    const char* set = dot + 1;
    return CharsetNamed(set, strcspn(set, "@"));
}

void FillTables(const Charset* set)
{
    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t cp = Cp437Glyph(static_cast<uint8_t>(c));
        // A byte the terminal would take for a control is never written.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        const int b = set == nullptr || control ? -1 : CharsetByte(*set, cp);
        EightBitByte.Of[c] = b < 0 ? '?' : static_cast<uint8_t>(b);
    }
    // A C1 control is no key.
    for (uint32_t i = 0; i < 128; ++i) {
        const uint32_t cp = set == nullptr ? 0 : set->High[i];
        KeyChars[i] = cp >= 0xA0 ? cp : 0;
    }
}

TerminalCharset Found;
bool Known;

} // namespace

const TerminalCharset& LocaleCharset()
{
    if (!Known) {
        Found = FindTerminalCharset();
        FillTables(Found.Set);
        Known = true;
    }
    return Found;
}

const uint32_t* CharsetKeyChars()
{
    return LocaleCharset().Set != nullptr ? KeyChars : nullptr;
}
