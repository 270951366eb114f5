// What PLYN needs of its platform: console, keyboard, speaker, exit,
// command-line words and one read-only text file. Each platform folder
// implements every function declared here.
#pragma once

#include <stdint.h>

#include "base/text80.h"

// ---- Console -------------------------------------------------------------
// Shows the n bytes of text at the cursor: PC codes on DOS, UTF-8 on the
// native builds. CR, LF, BS and BEL act; every other code below 32, and
// DEL, shows as its PC glyph; natively a character that must not reach a
// terminal shows as '?'. Output is visible before any wait for a key,
// delay, tone or exit.
void ConWriteBytes(const uint8_t* p, uint32_t n);
// The same for a stored text (a line of the file, a prompt), and for one
// character.
void ConWrite(const Text80& t);
void ConWriteChar(Char ch);
void ConWrite(const char* zstr);
void ConWriteLn();
inline void ConWriteLn(const Text80& t) { ConWrite(t); ConWriteLn(); }
inline void ConWriteLn(const char* zstr) { ConWrite(zstr); ConWriteLn(); }

// On when the services start; while off, Ctrl-Break (and Ctrl-C) reach
// ReadKey as code 3 instead of ending the program.
void SetBreakCheck(bool on);

// True where Ctrl-C (and Ctrl-Break) at a pause ends the program; false
// where paging goes on.
bool PauseBreakEnds();

// Lines of the file on one page, read as each page starts: 24, or fewer
// where the screen has too few rows to show 24 and the pause row at once.
uint32_t PageLength();

// ---- Keyboard ------------------------------------------------------------
// Waits for one keystroke. A key without a character code returns 0 and the
// next call returns its scan code at once.
Char ReadKey();
// Discards type-ahead; keeps a scan code that ReadKey holds.
void FlushKeyboard();

// ---- Speaker and timing --------------------------------------------------
void Sound(uint32_t hz);
void NoSound();
void Delay(uint32_t ms);

// ---- Exit ----------------------------------------------------------------
// Ends the program with code, restoring what the services changed.
[[noreturn]] void ExitWith(uint8_t code);

// The exit code of every error, the usage screen and Ctrl-C.
constexpr uint8_t ExitError = 99;

// ---- Command-line words --------------------------------------------------
uint32_t ArgCount();
// 1..ArgCount: the words; 0: the program's own path; otherwise empty.
Text80 ArgWord(uint32_t i);

// ---- The text file -------------------------------------------------------
// Each returns 0 or an error number (IoReadFailed and on). OpenText only opens;
// the first read is AtEnd's look-ahead.
int OpenText(const Text80& name);
int ReadLine80(Text80& buffer);
int AtEnd(bool& atEnd);
int CloseText();

// Error numbers of the fatal I/O error report, kept clear of key positions.
constexpr int IoReadFailed = 100;
constexpr int IoCloseFailed = 101;
constexpr int IoNotOpen = 102;
