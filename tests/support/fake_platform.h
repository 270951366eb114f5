// An in-memory platform for tests of the core: it implements every function
// of platform/platform.h over state that a test sets up and inspects here.
// Link it instead of a real platform folder. Not thread-safe; one run at a
// time.
#pragma once

#include <stdint.h>

#include <string>
#include <string_view>
#include <vector>

namespace fake {

// Back to a fresh start: no words, the default program path, no output, no
// keys, no file, PauseBreakEnds false, nothing recorded.
void Reset();

// ---- Command line --------------------------------------------------------
// The command tail, split into words by the platform's own rule. The bytes
// are kept as given (code page 437); any length, any number of words.
void SetTail(std::string_view tail);
// ArgWord(0). Defaults to "C:\PLYN.COM".
void SetProgramPath(std::string_view path);

// ---- Running until ExitWith ----------------------------------------------
// Runs body(ctx). ExitWith inside it comes back here: returns true then, with
// the code in ExitCode(); false when body returned. ExitWith outside a run
// aborts the test program. The code between here and ExitWith must own no
// object with a destructor (the core owns none).
bool RunToExit(void (*body)(void*), void* ctx);
template <class F>
bool RunToExit(F&& body)
{
    auto call = [&body]() { body(); };
    return RunToExit([](void* c) { (*static_cast<decltype(call)*>(c))(); }, &call);
}
// The code of the last ExitWith, or -1.
int ExitCode();

// ---- Console -------------------------------------------------------------
// Every code given to ConWriteBytes, in order, as written (not rendered).
const std::string& Output();
// What PauseBreakEnds answers: false (paging goes on, as on DOS) by default.
void SetPauseBreakEnds(bool ends);

// ---- Keyboard ------------------------------------------------------------
// Queues one burst of keystrokes, typed at once. ReadKey takes the current
// burst in order, then the next burst. FlushKeyboard discards what is left of
// the current burst (the type-ahead) but never a later burst, nor the scan
// code of an extended key whose 0 ReadKey has returned. A 0 byte and the
// byte after it are one extended key. With no key left ReadKey ends the run
// with ExitWith(99), as end of input does.
void TypeKeys(std::string_view keys);
// Keystroke bytes not yet read or discarded, in all bursts.
uint32_t KeysLeft();

// ---- The text file -------------------------------------------------------
// The one file there is. OpenText finds it by name without regard to the
// case of ASCII letters, as DOS does; any other name fails with 2.
void SetFile(std::string_view name, std::string_view bytes);
// Sizes of the successive raw reads under the line reader, used in turn and
// then again from the first; each is cut to the buffer and to what is left.
// Empty (the default): every read fills the buffer.
void SetReadSizes(std::vector<uint32_t> sizes);
// The line reader's buffer size, 1 to 65536 (default 4096).
void SetBufferSize(uint32_t bytes);
// The native text rules (LF, CR LF and CR end lines; UTF-8 decoded; a
// byte-order mark heeded) in place of the DOS ones, the default.
void SetNativeText(bool native);
// Failures: the nth raw read (counted from 1 since OpenText) fails;
// CloseText returns err. 0 turns one off.
void FailRead(uint32_t nth);
void FailClose(int err);
uint32_t RawReads();

// ---- What happened -------------------------------------------------------
// Every call into the platform that a test may care about, in order, as one
// text: writes as they are, every other call in angle brackets, e.g.
// "Go?<flush><key 121>Y<exit 2>". The calls: <breakcheck off>, <flush>,
// <key code>, <sound hz>, <delay ms>, <nosound>, <open NAME result>,
// <close result>, <exit code>.
std::string Transcript();

} // namespace fake
