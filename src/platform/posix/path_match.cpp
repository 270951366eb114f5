#include "platform/posix/layer.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

namespace {

char FoldAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool SameFolded(const char* a, const char* b, size_t bLen)
{
    size_t i = 0;
    for (; i < bLen; ++i)
        if (a[i] == 0 || FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return a[i] == 0;
}

bool Exists(const char* path)
{
    struct stat st;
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
    // A match has the component's length, which the caller keeps below 256.
    char best[256];
    bool found = false;
    while (const dirent* e = readdir(dir)) {
        if (SameFolded(e->d_name, comp, len) && (!found || strcmp(e->d_name, best) < 0)) {
            memcpy(best, e->d_name, len + 1);
            found = true;
        }
    }
    closedir(dir);
    if (!found || base + len + 1 > outSize)
        return false;
    memcpy(out + base, best, len + 1);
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
        if (len >= sizeof(dirent::d_name) || o + len + 2 > outSize)
            return false;
        const size_t base = o;
        const bool last = end == nullptr;
        if (IsDots(p, len)) {
            memcpy(out + base, p, len);
            out[base + len] = 0;
        } else if (!FoundEntry(out, base, outSize, p, len) &&
                   !(last && p[len - 1] == '.' && FoundEntry(out, base, outSize, p, len - 1))) {
            return false;
        }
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
