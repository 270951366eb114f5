// Command-line words on POSIX: the shell has already split the line, so the
// tail is the arguments joined with one blank, converted from the
// terminal's charset to UTF-8 in NFC, then split again by the same rule as
// everywhere.
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/charsets.h"
#include "platform/common/command_words.h"
#include "platform/platform.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/posix/layer.h"

namespace {

TailWords Words;
Text80 ProgramPath;

void* Allocate(size_t n)
{
    void* p = malloc(n ? n : 1);
    if (p == nullptr)
        _exit(ExitError);
    return p;
}

// Text in the terminal's charset to characters, one for each: UTF-8 (also
// in plain ASCII), where what is not UTF-8 becomes one '?', or byte by byte
// from an 8-bit charset ('?' for a byte it leaves undefined). out needs
// room for n; returns the count.
uint32_t ToChars(const uint8_t* in, uint32_t n, uint32_t* out)
{
    const Charset* set = LocaleCharset().Set;
    uint32_t o = 0;
    for (uint32_t i = 0; i < n;) {
        uint32_t cp = 0;
        if (set != nullptr) {
            cp = CharsetChar(*set, in[i++]);
        } else {
            const int k = DecodeUtf8(in + i, n - i, cp);
            if (k > 0) {
                i += static_cast<uint32_t>(k);
            } else {
                i += k < 0 ? static_cast<uint32_t>(-k) : n - i;  // cut short at the end too
                cp = 0;
            }
        }
        out[o++] = cp != 0 ? cp : '?';
    }
    return o;
}

// Room for n characters and what composing them may take.
uint32_t* CharRoom(size_t n)
{
    return static_cast<uint32_t*>(Allocate((n * UnicodeDecompositionFactor + 1) * sizeof(uint32_t)));
}

struct Utf8Text {
    uint8_t* Bytes;
    uint32_t Len;
};

// chars[0..n), from CharRoom(n), composed to NFC and written as UTF-8 into
// a new buffer; chars is freed.
Utf8Text ComposedUtf8(uint32_t* chars, uint32_t n)
{
    const int composed = ComposeNfc(chars, n, n * UnicodeDecompositionFactor + 1);
    const uint32_t count = composed < 0 ? n : static_cast<uint32_t>(composed);
    uint8_t scratch[4];
    uint32_t len = 0;
    for (uint32_t i = 0; i < count; ++i)
        len += EncodeUtf8(chars[i], scratch);
    Utf8Text text{static_cast<uint8_t*>(Allocate(len)), 0};
    for (uint32_t i = 0; i < count; ++i)
        text.Len += EncodeUtf8(chars[i], text.Bytes + text.Len);
    free(chars);
    return text;
}

// argv[0] found as a shell finds a command: with a slash, from the working
// directory; without, along PATH. Then made absolute with the links
// resolved, as the system would give it. False when it cannot be found.
bool ProgramPathFromArgv0(const char* argv0, char* path)
{
    if (argv0 == nullptr || *argv0 == 0)
        return false;
    if (strchr(argv0, '/') != nullptr)
        return realpath(argv0, path) != nullptr;
    const char* dirs = getenv("PATH");
    char standard[PATH_MAX];
    if (dirs == nullptr) {
        const size_t got = confstr(_CS_PATH, standard, sizeof standard);
        dirs = got > 0 && got <= sizeof standard ? standard : "/usr/bin:/bin";
    }
    const size_t nameLen = strlen(argv0);
    for (const char* dir = dirs;; ++dir) {
        const char* colon = strchr(dir, ':');
        const char* end = colon != nullptr ? colon : dir + strlen(dir);
        const size_t dirLen = static_cast<size_t>(end - dir);
        char candidate[PATH_MAX];
        if (dirLen + 1 + nameLen < sizeof candidate) {
            // An empty entry is the working directory.
            memcpy(candidate, dir, dirLen);
            size_t n = dirLen;
            if (n == 0)
                candidate[n++] = '.';
            candidate[n++] = '/';
            memcpy(candidate + n, argv0, nameLen + 1);
            struct stat st;
            if (stat(candidate, &st) == 0 && S_ISREG(st.st_mode) && access(candidate, X_OK) == 0 &&
                realpath(candidate, path) != nullptr)
                return true;
        }
        if (*end == 0)
            return false;
        dir = end;
    }
}

void FindProgramPath(const char* argv0)
{
    char path[PATH_MAX + 1];
    ssize_t n = -1;
#if defined(__linux__) && !defined(PLYN_PORTABLE)
    n = readlink("/proc/self/exe", path, PATH_MAX);
#endif
    if (n <= 0)
        n = ProgramPathFromArgv0(argv0, path) ? static_cast<ssize_t>(strlen(path)) : 0;
    uint32_t* chars = CharRoom(static_cast<size_t>(n));
    const uint32_t count = ToChars(reinterpret_cast<const uint8_t*>(path), static_cast<uint32_t>(n), chars);
    const Utf8Text text = ComposedUtf8(chars, count);
    StoreText(ProgramPath, text.Bytes, text.Len);
    free(text.Bytes);
}

// The first word as its bytes came, whole: the file name's own spelling,
// which the conversion and the 80-column cut may have lost. The words of
// the converted tail are the same runs (conversion turns no byte above 127
// into a code of 32 or below), so it is the first run of bytes above 32.
const char* TypedFirstWord = "";

void KeepFirstWord(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const auto* a = reinterpret_cast<const uint8_t*>(argv[i]);
        while (*a != 0 && *a <= 32)
            ++a;
        size_t len = 0;
        while (a[len] > 32)
            ++len;
        if (len > 0) {
            char* word = static_cast<char*>(Allocate(len + 1));
            memcpy(word, a, len);
            word[len] = 0;
            TypedFirstWord = word;
            return;
        }
    }
}

} // namespace

const char* FirstWordAsTyped()
{
    return TypedFirstWord;
}

void StartArgs(int argc, char** argv)
{
    FindProgramPath(argc > 0 ? argv[0] : nullptr);
    KeepFirstWord(argc, argv);
    size_t total = 0;
    for (int i = 1; i < argc; ++i)
        total += strlen(argv[i]) + 1;
    uint32_t* const chars = CharRoom(total);
    uint32_t count = 0;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            chars[count++] = ' ';
        const size_t len = strlen(argv[i]);
        count += ToChars(reinterpret_cast<const uint8_t*>(argv[i]), static_cast<uint32_t>(len),
                         chars + count);
    }
    const Utf8Text tail = ComposedUtf8(chars, count);
    const uint32_t n = tail.Len;
    // At most one word for every two bytes of tail.
    Words.Start = static_cast<uint32_t*>(Allocate((n / 2 + 1) * sizeof(uint32_t)));
    Words.Len = static_cast<uint32_t*>(Allocate((n / 2 + 1) * sizeof(uint32_t)));
    SplitTail(Words, tail.Bytes, n);
}

uint32_t ArgCount()
{
    return Words.Count;
}

Text80 ArgWord(uint32_t i)
{
    return i == 0 ? ProgramPath : TailWord(Words, i);
}
