// The one text file PLYN shows: opened by name (Windows matches names
// without regard to case) and read through the shared line reader with the
// native text rules.
#include "base/utf8.h"
#include "platform/common/first_word.h"
#include "platform/common/line_reader.h"
#include "platform/common/text_source.h"
#include "platform/platform.h"
#include "platform/windows/layer.h"
#include "platform/windows/utf16.h"

namespace {

HANDLE File = INVALID_HANDLE_VALUE;
LineReader Reader;
alignas(64) uint8_t Buffer[1 << 16];

// While a read waits (a pipe, a device) Ctrl-C must still end PLYN: the
// console turns it into an event for that time, and the control handler
// ends the program while ReadingFile is set.
void SetKeysProcessed(bool on)
{
    if (!Console.KeysFromConsole)
        return;
    DWORD mode = 0;
    if (!GetConsoleMode(Console.KeyIn, &mode))
        return;
    SetConsoleMode(Console.KeyIn, on ? mode | ENABLE_PROCESSED_INPUT
                                     : mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
}

int FillFromFile(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    SetKeysProcessed(true);
    InterlockedExchange(&Console.ReadingFile, 1);
    DWORD n = 0;
    const BOOL ok = ReadFile(File, buf, cap, &n, nullptr);
    const DWORD err = ok ? 0 : GetLastError();
    InterlockedExchange(&Console.ReadingFile, 0);
    SetKeysProcessed(false);
    // A pipe whose writer has gone has ended.
    if (!ok && err != ERROR_BROKEN_PIPE && err != ERROR_HANDLE_EOF)
        return static_cast<int>(err ? err : 1);
    got = ok ? n : 0;
    return 0;
}

} // namespace

int OpenText(const Text80& name)
{
    // The first word as typed when FileName comes from it, so a name of
    // more than 80 columns still opens; otherwise FileName's UTF-8 as the
    // UTF-16 of the file system (never more units than bytes).
    wchar_t converted[sizeof name.Ch + 1];
    const wchar_t* path = converted;
    if (NamesFirstWord(name)) {
        path = FirstWordAsTyped();
    } else {
        uint32_t n = 0;
        for (uint32_t i = 0; i < name.Len;)
            n += PutUtf16(NextChar(name.Ch, i), converted + n);
        converted[n] = 0;
    }
    if (*path == 0)
        return IoReadFailed;
    // A directory cannot be opened without backup semantics, so it fails
    // here like a missing file.
    const HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return IoReadFailed;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) == FILE_TYPE_DISK &&
        (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(h);
        return IoReadFailed;
    }
    File = h;
    StartNativeText(Reader, FillFromFile, nullptr, Buffer, sizeof Buffer);
    return 0;
}

int ReadLine80(Text80& buffer)
{
    if (File == INVALID_HANDLE_VALUE)
        return IoNotOpen;
    return ReadNativeLine(Reader, buffer);
}

int AtEnd(bool& atEnd)
{
    if (File == INVALID_HANDLE_VALUE)
        return IoNotOpen;
    return ReaderAtEndFast(Reader, atEnd);
}

int CloseText()
{
    if (File == INVALID_HANDLE_VALUE)
        return IoNotOpen;
    const HANDLE h = File;
    File = INVALID_HANDLE_VALUE;
    return CloseHandle(h) ? 0 : IoCloseFailed;
}
