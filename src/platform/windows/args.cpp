// Command-line words on Windows: the command tail is the command line after
// the program's own name, exactly as typed (quotes and all, as DOS hands it
// over), converted from UTF-16 to code page 437 and split by the same rule
// as everywhere.
#include "platform/common/command_words.h"
#include "platform/common/cp437.h"
#include "platform/platform.h"
#include "platform/windows/windows_start.h"

namespace {

// A command line holds at most 32,767 UTF-16 units; one code each at most.
constexpr uint32_t MaxTail = 32768;
uint8_t Tail[MaxTail];
// At most one word for every two codes of the tail.
uint32_t WordStart[MaxTail / 2 + 1];
uint32_t WordLen[MaxTail / 2 + 1];
TailWords Words{Tail, WordStart, WordLen, 0};
Text80 ProgramPath;
// The first word in its own UTF-16, whole, for the file name: the same run
// as the tail's first word, since no unit above 32 becomes a code of 32 or
// below.
wchar_t TypedFirstWord[MaxTail + 1];

void KeepFirstWord(const wchar_t* tail, uint32_t units)
{
    uint32_t pos = 0;
    while (pos < units && tail[pos] <= 32)
        ++pos;
    uint32_t n = 0;
    while (pos + n < units && tail[pos + n] > 32 && n < MaxTail) {
        TypedFirstWord[n] = tail[pos + n];
        ++n;
    }
    TypedFirstWord[n] = 0;
}

// As for arguments on POSIX: each character added as AddCp437 adds it (a
// letter and a combining mark may join into one code), an unpaired
// surrogate as one '?'.
uint32_t Utf16ToCp437(const wchar_t* in, uint32_t n, uint8_t* out, uint32_t cap)
{
    uint32_t o = 0;
    for (uint32_t i = 0; i < n && o < cap; ++i) {
        uint32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
            u = 0x10000 + ((u - 0xD800) << 10) + (in[++i] - 0xDC00u);
        else if (u >= 0xD800 && u <= 0xDFFF)
            u = '?';
        o = AddCp437(u, out, o);
    }
    return o;
}

// Where argument 0 ends by the Windows rule: quoted, at its closing quote;
// otherwise at the first blank or tab.
const wchar_t* AfterProgramName(const wchar_t* line)
{
    const wchar_t* p = line;
    if (*p == L'"') {
        ++p;
        while (*p != 0 && *p != L'"')
            ++p;
        return *p == L'"' ? p + 1 : p;
    }
    while (*p != 0 && *p != L' ' && *p != L'\t')
        ++p;
    return p;
}

void FindProgramPath()
{
    static wchar_t path[MaxTail];
    const DWORD n = GetModuleFileNameW(nullptr, path, MaxTail);
    uint8_t converted[MaxTail];
    const uint32_t len = Utf16ToCp437(path, n < MaxTail ? n : 0, converted, MaxTail);
    StoreText(ProgramPath, converted, len);
}

} // namespace

void StartArgs()
{
    FindProgramPath();
    const wchar_t* line = GetCommandLineW();
    const wchar_t* tail = line != nullptr ? AfterProgramName(line) : L"";
    uint32_t units = 0;
    while (tail[units] != 0)
        ++units;
    SplitTail(Words, Tail, Utf16ToCp437(tail, units, Tail, MaxTail));
    KeepFirstWord(tail, units);
}

const wchar_t* FirstWordAsTyped()
{
    return TypedFirstWord;
}

uint32_t ArgCount()
{
    return Words.Count;
}

Text80 ArgWord(uint32_t i)
{
    return i == 0 ? ProgramPath : TailWord(Words, i);
}
