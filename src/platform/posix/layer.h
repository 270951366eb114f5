// What the files of the POSIX layer give one another. Nothing outside
// this folder includes it but the tests of its pieces.
#pragma once

#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>
#include <termios.h>

// ---- The console (console.cpp) ---------------------------------------------
// The POSIX console: the controlling terminal when there is one, otherwise
// standard input for keys and standard output for text.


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

// ---- Signals (signals.cpp) -------------------------------------------------
// Signals on POSIX. The handlers only note what came; the waits and the
// writes act on it, so nothing runs inside a handler but a crash's restore.


// Notes every signal whose default ends the process (PLYN ends with 99
// instead) and those that crash it (restored, then as they would have).
void StartSignals();
// With a terminal: a stop request hands it back and stops; once continued
// PLYN takes it over again.
void StartJobControl();

// Acts on what has come: an ending signal ends PLYN with 99, a stop request
// stops it. True when it was stopped and has been continued since the last
// call, by its own stop or (where the platform lets it be seen) another's.
bool ActOnSignals();
// With a terminal, true once after a continue has come (with the modes taken
// again), whether or not PLYN was stopped where that cannot be told; for the
// key wait, which looks before it waits.
bool TakeContinue();

// While one lives, the signals noted wait outside (blocked); a wait given
// LetIn() takes them again while it waits (ppoll, epoll_pwait), so none
// comes between the last look at the notes and the wait. withContinue: a
// continue that comes during the wait is let in too, where it is dropped
// unseen unless PLYN was stopped.
class SignalsOutside {
public:
    SignalsOutside();
    ~SignalsOutside();
    SignalsOutside(const SignalsOutside&) = delete;
    SignalsOutside& operator=(const SignalsOutside&) = delete;
    const sigset_t* LetIn(bool withContinue = false);

private:
    sigset_t saved_;
    sigset_t in_;
};

// poll (or where there is no ppoll, pselect) with the signal mask during
// the wait; the raw call, for waits that look at the notes themselves.
int PollWithMask(pollfd* fds, nfds_t n, int timeoutMs, const sigset_t* mask);

// poll with the signals let in during the wait only; -1 with EINTR when one
// came and did not end PLYN (a stop and continue, say).
int PollActing(pollfd* fds, nfds_t n, int timeoutMs);

// ---- Start-up, the command line and the keyboard (args.cpp, keyboard.cpp) ---
// Takes the program's arguments as the command tail.
void StartArgs(int argc, char** argv);

// The first command-line word as its bytes were given, not converted or
// cut; empty when there is none.
const char* FirstWordAsTyped();

// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();

// Moves the key bytes that have arrived into the keys not yet read, without
// waiting; on a terminal only. True when a Ctrl-C (3) is among them. Bytes
// beyond the room kept for type-ahead are dropped, as a full PC keyboard
// buffer drops keys, but still checked for Ctrl-C.
bool KeyboardTakeTypeAhead();

// Without a terminal, leaves the input just after the last key used: what
// was read ahead goes back for the next program. Called on the way out.
void KeyboardLeaveUnused();

// ---- The text file's raw reads and close (file_io.cpp) ---------------------
// A unit of their own, so that a test build can link failing ones in their
// place. As read(2) and close(2).
ssize_t ReadFileBytes(int fd, void* buf, size_t cap);
int CloseFileFd(int fd);

// ---- Holes (holes.cpp) -----------------------------------------------------
// Passing over the holes of a sparse file while the rest of a line is
// skipped: a hole holds zero bytes only, no CR, LF or SUB, so it need not be
// read. Where the system cannot tell (or in a portable build) the calls do
// nothing and holes are read like any other bytes.


// A file has been opened; its offset is 0.
void StartHoles();
// A read of the file has returned n bytes.
void NoteFileRead(ssize_t n);
// Moves the offset of fd past a hole that starts there, if one does.
void PassHole(int fd);

// ---- File names (path_match.cpp) -------------------------------------------
// Finds the file a DOS-style name means on a file system that tells case
// apart: each component is taken as spelt when it exists, otherwise the
// first (in byte order) directory entry that matches it without regard to
// case (every letter, by Unicode's simple upper-case mapping). A last
// component that matches nothing and ends in a dot is tried once more
// without that dot, as DOS ignores it (ABC. is ABC). Writes the path into
// out; returns false when a component has no match or the result does not
// fit.
bool MatchPathCase(const char* name, char* out, size_t outSize);

// ---- Rendering (render.cpp) ------------------------------------------------
// How text reaches the terminal: each character as ShownChar gives it, so
// no byte from a file or the command line can start a control or escape
// sequence, in the terminal's charset.


struct Charset;

// The terminal's charset, as the locale says: UTF-8, an 8-bit Set, or (an
// unknown name) plain ASCII with Set null. Found once; the first call also
// makes what RenderText and CharsetKeyChars use.
struct TerminalCharset {
    bool Utf8;
    const Charset* Set;
};
const TerminalCharset& LocaleCharset();

// With an 8-bit charset, the character of each byte 0x80..0xFF as a key
// (0 for none) for the key decoder; otherwise nullptr.
const uint32_t* CharsetKeyChars();

// Most bytes the output takes for one byte of text: a control code's glyph
// (every glyph is below U+10000); every longer character takes no more
// than its own bytes, or one '?'.
constexpr uint32_t MaxRenderedBytes = 3;

// Renders UTF-8 in[0..n) into out (room for n * MaxRenderedBytes); returns
// the length. utf8: each shown character as UTF-8; otherwise its byte in
// the locale's 8-bit charset, '?' where that lacks it (all but ASCII in
// plain ASCII). What is not valid UTF-8 becomes '?'. Text known to be
// printable ASCII needs none of it (CopyLanesIfPrintable).
uint32_t RenderText(const uint8_t* in, uint32_t n, bool utf8, uint8_t* out);

// ---- The speaker (speaker.cpp) ---------------------------------------------
// Silences a tone started by Sound; safe inside a signal handler.
void StopTone();
