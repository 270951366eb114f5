// Text to the bytes the terminal shows, and the locale that says which kind.
#include "platform/posix/layer.h"

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "platform/common/charsets.h"
#include "platform/common/cp437.h"
#include "platform/common/line_scan.h"
#include "platform/common/plain_text.h"
#include "platform/common/shown_char.h"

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

// What a character the terminal is sent becomes outside UTF-8: its byte in
// the locale's 8-bit charset, '?' where that lacks it (all but ASCII in
// plain ASCII). A shown character is never a C1 control, so neither is its
// byte.
const Charset* EightBitSet;

uint8_t EightBitByte(uint32_t shown)
{
    if (shown < 0x80)
        return static_cast<uint8_t>(shown);
    const int b = EightBitSet != nullptr ? CharsetByte(*EightBitSet, shown) : -1;
    return b < 0 ? '?' : static_cast<uint8_t>(b);
}

// The charset's keys: the character of byte 0x80 + i, 0 for none.
uint32_t KeyChars[128];

// Copies n bytes, most often a few dozen: whole lanes, then one that ends
// where the bytes do, overlapping the one before (which a call to memcpy
// for a length it cannot know is slow to do).
inline void CopyShort(const uint8_t* in, uint32_t n, uint8_t* out)
{
#if defined(PLYN_VECTOR_SCAN)
    if (n >= 16) {
        uint32_t i = 0;
        for (; n - i > 16; i += 16)
            __builtin_memcpy(out + i, in + i, 16);
        __builtin_memcpy(out + n - 16, in + n - 16, 16);
        return;
    }
#endif
    for (uint32_t i = 0; i < n; ++i)
        out[i] = in[i];
}

} // namespace

// Runs of 16 printable ASCII bytes at the start are copied whole, then
// every run of plain text; what lies between goes character by character.
uint32_t RenderText(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out)
{
    uint32_t o = 0;
    uint32_t i = 0;
    for (; i + 16 <= n && Printable16(in + i); i += 16, o += 16)
        __builtin_memcpy(out + o, in + i, 16);
    while (i < n) {
        uint32_t cp = in[i];
        if (utf8) {
            const uint32_t plain = PlainLength(in + i, n - i);
            CopyShort(in + i, plain, out + o);
            i += plain;
            o += plain;
            if (i == n)
                break;
        } else if (cp >= 32 && cp < 127) {
            out[o++] = in[i++];
            continue;
        }
        const int k = DecodeUtf8(in + i, n - i, cp);
        if (k > 0) {
            i += static_cast<uint32_t>(k);
            cp = ShownChar(cp);
        } else {
            // What is not UTF-8, a character cut short at the end too, is one '?'.
            i += k < 0 ? static_cast<uint32_t>(-k) : n - i;
            cp = '?';
        }
        if (utf8)
            o += EncodeUtf8(cp, out + o);
        else
            out[o++] = EightBitByte(cp);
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
    EightBitSet = set;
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
