// The POSIX console: the controlling terminal when there is one, otherwise
// standard input for keys and standard output for text.
#pragma once

#include <termios.h>

struct PosixConsole {
    int KeyFd = 0;
    int TextFd = 1;
    bool KeyIsTty = false;   // flush and raw mode apply
    bool TextIsTty = false;  // rows end in CR LF (otherwise LF); the column is tracked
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
// Writes it and, on a terminal, waits until it has been sent.
void ShowOutput();
// After a stop and a continue, shows again the row begun before it, which
// the shell's own rows have pushed away. False in the background, where it
// waits for the next continue.
bool RedrawAfterContinue();
// Takes the terminal's modes, in the foreground only: continued in the
// background, PLYN waits untouched until its first read stops it and fg
// continues it.
void ApplyModes();
// Puts the terminal back as it was found; safe inside a signal handler.
void RestoreTerminal();
// Ends a row the cursor has begun, then restores; safe inside a signal
// handler.
void LeaveTerminal();
// Writes what is buffered, ends a row begun and restores, then ends at once
// with code; safe inside a signal handler.
[[noreturn]] void ExitNow(int code);
