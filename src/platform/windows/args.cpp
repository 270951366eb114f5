// Command-line words on Windows: the program's path, and the words of the
// command tail (command_tail.cpp) with the first one also kept as typed.
#include "platform/platform.h"
#include "platform/windows/command_tail.h"
#include "platform/windows/layer.h"

namespace {

// A command line holds at most 32,767 UTF-16 units.
constexpr uint32_t MaxTail = 32768;
uint32_t Work[WorkRoom(MaxTail)];
uint8_t Tail[Utf8Room(MaxTail)];
// At most one word for every two units of the tail.
uint32_t WordStart[MaxTail / 2 + 1];
uint32_t WordLen[MaxTail / 2 + 1];
TailWords Words{Tail, WordStart, WordLen, 0};
Text80 ProgramPath;
// The first word in its own UTF-16, whole, for the file name.
wchar_t TypedFirstWord[MaxTail + 1];

// Before the tail, in the tail's room.
void FindProgramPath()
{
    static wchar_t path[MaxTail];
    const DWORD n = GetModuleFileNameW(nullptr, path, MaxTail);
    StoreText(ProgramPath, Tail, Utf16ToNfcUtf8(path, n < MaxTail ? n : 0, Work, Tail));
}

} // namespace

void StartArgs()
{
    FindProgramPath();
    const wchar_t* line = GetCommandLineW();
    const CommandTail t = SplitCommandLine(line != nullptr ? line : L"", Work, Tail, Words);
    const uint32_t n = t.FirstWordLength < MaxTail ? t.FirstWordLength : MaxTail;
    for (uint32_t i = 0; i < n; ++i)
        TypedFirstWord[i] = t.Units[t.FirstWordAt + i];
    TypedFirstWord[n] = 0;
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
