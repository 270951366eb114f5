// Command-line words on POSIX: the shell has already split the line, so the
// tail is the arguments joined with one blank, converted to code page 437,
// then split again by the same rule as everywhere.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/common/command_words.h"
#include "platform/platform.h"
#include "platform/common/cp437.h"
#include "platform/posix/posix_start.h"

namespace {

TailWords Words;
Text80 ProgramPath;

void* Allocate(size_t n)
{
    void* p = malloc(n ? n : 1);
    if (p == nullptr)
        _exit(99);
    return p;
}

void FindProgramPath(const char* argv0)
{
    char path[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) {
        n = 0;
        if (argv0 != nullptr && argv0[0] != '/' && getcwd(path, PATH_MAX) != nullptr) {
            n = static_cast<ssize_t>(strlen(path));
            if (n > 0 && path[n - 1] != '/')
                path[n++] = '/';
        }
        if (argv0 != nullptr) {
            const size_t add = strnlen(argv0, PATH_MAX - static_cast<size_t>(n));
            memcpy(path + n, argv0, add);
            n += static_cast<ssize_t>(add);
        }
    }
    uint8_t converted[PATH_MAX + 1];
    const uint32_t len =
        Utf8ToCp437(reinterpret_cast<const uint8_t*>(path), static_cast<uint32_t>(n), converted);
    StoreText(ProgramPath, converted, len);
}

} // namespace

void StartArgs(int argc, char** argv)
{
    FindProgramPath(argc > 0 ? argv[0] : nullptr);
    size_t total = 0;
    for (int i = 1; i < argc; ++i)
        total += strlen(argv[i]) + 1;
    uint8_t* const tail = static_cast<uint8_t*>(Allocate(total));
    uint32_t n = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            tail[n++] = ' ';
        const size_t len = strlen(argv[i]);
        n += Utf8ToCp437(reinterpret_cast<const uint8_t*>(argv[i]), static_cast<uint32_t>(len),
                         tail + n);
    }
    // At most one word for every two bytes of tail.
    Words.Start = static_cast<uint32_t*>(Allocate((n / 2 + 1) * sizeof(uint32_t)));
    Words.Len = static_cast<uint32_t*>(Allocate((n / 2 + 1) * sizeof(uint32_t)));
    SplitTail(Words, tail, n);
}

uint32_t ArgCount()
{
    return Words.Count;
}

Text80 ArgWord(uint32_t i)
{
    return i == 0 ? ProgramPath : TailWord(Words, i);
}
