// The POSIX console: the controlling terminal when there is one, otherwise
// standard input for keys and standard output for text.
#pragma once

#include <termios.h>

struct PosixConsole {
    int KeyFd = 0;
    int TextFd = 1;
    bool KeyIsTty = false;   // flush and raw mode apply
    bool HaveModes = false;  // Saved holds the modes to restore
    bool Utf8 = true;        // text is written as UTF-8 glyphs
    bool BreakCheck = true;
    termios Saved{};
    termios Raw{};
};

extern PosixConsole Console;

// Sets up the console, the terminal modes and the signal handlers.
void StartConsole();
// Writes what ConWriteBytes has buffered.
void FlushOutput();
// Puts the terminal back as it was found; safe inside a signal handler.
void RestoreTerminal();
// Restores and ends at once with code; safe inside a signal handler.
[[noreturn]] void ExitNow(int code);
