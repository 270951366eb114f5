#include "platform/posix/layer.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/common/charsets.h"

namespace {

// The next character of a name, upper-cased by Unicode's simple mapping:
// UTF-8, or in a locale of an 8-bit charset one byte of it. A byte that is
// neither stands for itself alone (above every code point, so it meets no
// character).
uint32_t NextFolded(const char*& p, const char* end)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    const Charset* set = LocaleCharset().Set;
    uint32_t cp = 0;
    int k = 1;
    if (set != nullptr)
        cp = CharsetChar(*set, *b);
    else
        k = DecodeUtf8(b, static_cast<uint32_t>(end - p), cp);
    if (k <= 0 || cp == 0) {
        cp = 0x110000u + *b;
        k = 1;
    } else {
        cp = UpperCase(cp);
    }
    p += k;
    return cp;
}

// Names alike but for case: the same characters, each upper-cased. Their
// bytes may differ in number (i and dotless i fold alike).
bool SameFolded(const char* entry, const char* comp, size_t len)
{
    const char* a = entry;
    const char* const aEnd = entry + strlen(entry);
    const char* b = comp;
    const char* const bEnd = comp + len;
    while (a < aEnd && b < bEnd)
        if (NextFolded(a, aEnd) != NextFolded(b, bEnd))
            return false;
    return a == aEnd && b == bEnd;
}

bool Exists(const char* path)
{
    struct stat st;
    // lstat, so a link counts even when its target is gone.
    return lstat(path, &st) == 0;
}

// Replaces out[base..] with the entry of dir that matches comp[0..len).
bool FindEntry(char* out, size_t base, size_t outSize, const char* comp, size_t len)
{
    char dirPath[4096];
    if (base == 0) {
        strcpy(dirPath, ".");
    } else {
        if (base >= sizeof dirPath)
            return false;
        memcpy(dirPath, out, base);
        dirPath[base] = 0;
    }
    DIR* dir = opendir(dirPath);
    if (dir == nullptr)
        return false;
    char best[sizeof(dirent::d_name)];
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        const size_t n = strlen(e->d_name);
        if (n < sizeof best && SameFolded(e->d_name, comp, len) &&
            (!found || strcmp(e->d_name, best) < 0)) {
            memcpy(best, e->d_name, n + 1);
            found = true;
        }
    }
    closedir(dir);
    const size_t n = found ? strlen(best) : 0;
    if (!found || base + n + 1 > outSize)
        return false;
    memcpy(out + base, best, n + 1);
    return true;
}

// ".", "..", and any other name of dots alone: left as typed.
bool IsDots(const char* comp, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (comp[i] != '.')
            return false;
    return true;
}

// out[base..] becomes comp[0..len) as spelt when that exists, otherwise the
// entry that matches it without regard to case.
bool FoundEntry(char* out, size_t base, size_t outSize, const char* comp, size_t len)
{
    memcpy(out + base, comp, len);
    out[base + len] = 0;
    return Exists(out) || FindEntry(out, base, outSize, comp, len);
}

} // namespace

bool MatchPathCase(const char* name, char* out, size_t outSize)
{
    size_t o = 0;
    const char* p = name;
    if (*p == '/') {
        out[o++] = '/';
        while (*p == '/')
            ++p;
    }
    out[o] = 0;
    while (*p != 0) {
        const char* end = strchr(p, '/');
        const size_t len = end ? static_cast<size_t>(end - p) : strlen(p);
        // Room for the component, a slash and the terminator; the length limit also keeps
        // FindEntry's best in bounds.
        if (len >= sizeof(dirent::d_name) || o + len + 2 > outSize)
            return false;
        const size_t base = o;
        const bool last = end == nullptr;
        // The retry without the final dot takes ABC. (4) as ABC (3); at least one character is
        // left, as dots alone never get there.
        if (IsDots(p, len)) {
            memcpy(out + base, p, len);
            out[base + len] = 0;
        } else if (!FoundEntry(out, base, outSize, p, len) &&
                   !(last && p[len - 1] == '.' && FoundEntry(out, base, outSize, p, len - 1))) {
            return false;
        }
        // Measured again, since the retry may leave one character fewer than len, while p passes
        // the component as typed.
        o = strlen(out);
        p += len;
        if (*p == '/') {
            out[o++] = '/';
            out[o] = 0;
            while (*p == '/')
                ++p;
        }
    }
    return o > 0;
}
