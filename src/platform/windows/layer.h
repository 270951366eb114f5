// What the files of the Windows layer give one another. The console:
// CONIN$ and CONOUT$ when the process has a console, otherwise standard
// input for keys and standard output for text.
#pragma once

#include <stdint.h>
#include <windows.h>

struct WindowsConsole {
    HANDLE KeyIn = INVALID_HANDLE_VALUE;
    HANDLE TextOut = INVALID_HANDLE_VALUE;
    bool KeysFromConsole = false;  // key records; flush applies
    bool TextToConsole = false;    // WriteConsoleW of UTF-16
    bool BreakCheck = true;
    // Set by the control handler, taken by ReadKey, dropped by a flush.
    volatile LONG PendingBreak = 0;
    HANDLE BreakEvent = nullptr;
    // While a text-file read may wait, a break ends PLYN at once.
    volatile LONG ReadingFile = 0;
};

extern WindowsConsole Console;

// Opens the console, sets its modes and installs the control handler.
void StartConsole();
// Takes the command tail and the program's path.
void StartArgs();
// The first word of the tail as typed, not converted or cut; empty when
// there is none.
const wchar_t* FirstWordAsTyped();

// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();
// Writes what ConWriteBytes has buffered.
void FlushOutput();
// Puts the console modes back as they were found.
void RestoreConsole();
// Restores and ends at once with code.
[[noreturn]] void ExitNow(UINT code);

// Keys without a console: leaves standard input just after the last key
// used; called on the way out.
void KeyboardLeaveUnused();

// Keys without a console (key_stream.cpp): bytes from standard input, a
// pipe, a file or anything else. Only the bytes of the keys used leave the
// input.
// The bytes read and not yet used, as NextByteKey (common/byte_keys.h)
// reads them: one of these for each key.
struct KeyStream {
    // When the wait for the key ends (GetTickCount64), or 0 for never.
    ULONGLONG Deadline;

    const uint8_t* Held();
    uint32_t HeldCount();
    bool Wait(int32_t ms);
    bool TakeReady();
    void Use(uint32_t n);
};
