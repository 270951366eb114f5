/*
 * Stands in for the platform layer in memory, so that code above it can be run and checked inside
 * a test process. Keys, one file, the command tail and the shown text live in the single global S,
 * and platform calls with an outside effect also append an event to it, which Transcript joins in
 * call order. Setters fill S first, then RunToExit runs the code, since ExitWith jumps back there
 * instead of ending the process. File text passes through the shared line readers, fed from the
 * bytes in S by FillFromFile.
 */
#include "fake_platform.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <deque>

#include "base/utf8.h"
#include "platform/common/command_words.h"
#include "platform/common/line_reader.h"
#include "platform/common/text_source.h"
#include "platform/platform.h"

namespace fake {
namespace {

enum class EventKind { Write, Flush, Key, Sound, NoSound, Delay, BreakCheck, Open, Close, Exit };
struct Event {
    EventKind Kind;
    uint32_t Value;    // Key: the code; Sound: Hz; Delay: ms; BreakCheck: 0/1;
                       // Open, Close: the result; Exit: the code
    std::string Text;  // Write: the codes; Open: the name
};

// Offsets into Tail rather than pointers, so they hold only until Tail is assigned again.
struct Word {
    uint32_t Start;
    uint32_t Len;
};

struct State {
    std::string Tail;
    std::vector<Word> Words;
    std::string ProgramPath = "C:\\PLYN.COM";

    // Null outside RunToExit; otherwise the innermost run's jump target.
    jmp_buf* Exit = nullptr;
    int ExitCode = -1;

    std::string Output;
    bool PauseBreakEnds = false;

    std::deque<std::string> Bursts;  // front: the keys typed so far, unread
    // Second half of a two-part key, 0 to 255, or -1 when none is pending.
    int HeldScan = -1;

    bool HaveFile = false;
    std::string FileName;
    std::string FileBytes;
    std::vector<uint32_t> ReadSizes;
    uint32_t BufferSize = 4096;
    bool NativeText = false;
    // Counted from 1 since the last open; 0 lets every read through, because Reads is raised
    // before it is compared.
    uint32_t FailingRead = 0;
    int CloseError = 0;

    bool Open = false;
    size_t FilePos = 0;
    uint32_t Reads = 0;
    std::vector<uint8_t> Buffer;
    LineReader Reader{};

    std::vector<Event> Events;
};

State S;

void Record(EventKind kind, uint32_t value, std::string_view text = {})
{
    // Adjacent writes share one event; the transcript reads the same however the text was split.
    if (kind == EventKind::Write && !S.Events.empty() && S.Events.back().Kind == EventKind::Write) {
        S.Events.back().Text.append(text);
        return;
    }
    S.Events.push_back(Event{kind, value, std::string(text)});
}

uint8_t AsciiUpper(uint8_t c)
{
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

// Folds ASCII letters only; bytes above 127 must match exactly.
bool SameName(std::string_view a, const Text80& b)
{
    if (a.size() != b.Len)
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(static_cast<uint8_t>(a[i])) != AsciiUpper(b.Ch[i]))
            return false;
    return true;
}

// Reports the end of the file as success with got set to 0. A failing read returns before FilePos
// moves and leaves got alone, so the next read delivers the bytes this one would have.
int FillFromFile(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    ++S.Reads;
    if (S.Reads == S.FailingRead)
        return 5;
    size_t want = cap;
    if (!S.ReadSizes.empty()) {
        // The sizes repeat in turn: with 3 and 0, reads 1 and 3 ask for 3 bytes and read 2 for 1.
        // Zero is raised to 1 because an empty read means the end of the file.
        const uint32_t size = S.ReadSizes[(S.Reads - 1) % S.ReadSizes.size()];
        want = size == 0 ? 1 : size < cap ? size : cap;
    }
    const size_t left = S.FileBytes.size() - S.FilePos;
    if (want > left)
        want = left;
    S.FileBytes.copy(reinterpret_cast<char*>(buf), want, S.FilePos);
    S.FilePos += want;
    got = static_cast<uint32_t>(want);
    return 0;
}

} // namespace

void Reset()
{
    // Also forgets the jump target, so a body already running under RunToExit must not call this
    // and then exit.
    S = State{};
}

void SetTail(std::string_view tail)
{
    S.Tail.assign(tail);
    S.Words.clear();
    const auto* p = reinterpret_cast<const uint8_t*>(S.Tail.data());
    const auto n = static_cast<uint32_t>(S.Tail.size());
    uint32_t pos = 0, start = 0, len = 0;
    while (NextWord(p, n, pos, start, len))
        S.Words.push_back(Word{start, len});
}

void SetProgramPath(std::string_view path)
{
    S.ProgramPath.assign(path);
}

// True when body left through ExitWith, false when it returned. The outer target is put back on
// both ways out, so runs may nest. The jump skips the frames in between, so they must hold no
// locals that need their destructors run.
bool RunToExit(void (*body)(void*), void* ctx)
{
    jmp_buf here;
    jmp_buf* outer = S.Exit;
    S.Exit = &here;
    S.ExitCode = -1;
    if (setjmp(here) != 0) {
        S.Exit = outer;
        return true;
    }
    body(ctx);
    S.Exit = outer;
    return false;
}

int ExitCode()
{
    return S.ExitCode;
}

const std::string& Output()
{
    return S.Output;
}

void SetPauseBreakEnds(bool ends)
{
    S.PauseBreakEnds = ends;
}

void TypeKeys(std::string_view keys)
{
    if (!keys.empty())
        S.Bursts.emplace_back(keys);
}

// Counts bytes, so an unread two-part key is 2, and 1 once its leading zero has been read.
uint32_t KeysLeft()
{
    size_t n = 0;
    for (const std::string& b : S.Bursts)
        n += b.size();
    if (S.HeldScan >= 0)
        ++n;
    return static_cast<uint32_t>(n);
}

void SetFile(std::string_view name, std::string_view bytes)
{
    S.HaveFile = true;
    S.FileName.assign(name);
    S.FileBytes.assign(bytes);
}

void SetReadSizes(std::vector<uint32_t> sizes)
{
    S.ReadSizes = std::move(sizes);
}

void SetBufferSize(uint32_t bytes)
{
    S.BufferSize = bytes < 1 ? 1 : bytes > 65536 ? 65536 : bytes;
}

void SetNativeText(bool native)
{
    // Set this before OpenText: ReadLine80 looks at it again on each call, and the reader must
    // have been started the same way.
    S.NativeText = native;
}

void FailRead(uint32_t nth)
{
    S.FailingRead = nth;
}

void FailClose(int err)
{
    S.CloseError = err;
}

uint32_t RawReads()
{
    return S.Reads;
}

// Typing y at a question might give Go?<flush><key 121><exit 2>. Written text goes in unescaped.
std::string Transcript()
{
    std::string t;
    for (const Event& e : S.Events) {
        const std::string v = std::to_string(e.Value);
        switch (e.Kind) {
        case EventKind::Write: t += e.Text; break;
        case EventKind::Flush: t += "<flush>"; break;
        case EventKind::Key: t += "<key " + v + ">"; break;
        case EventKind::Sound: t += "<sound " + v + ">"; break;
        case EventKind::NoSound: t += "<nosound>"; break;
        case EventKind::Delay: t += "<delay " + v + ">"; break;
        case EventKind::BreakCheck: t += e.Value ? "<breakcheck on>" : "<breakcheck off>"; break;
        case EventKind::Open: t += "<open " + e.Text + " " + v + ">"; break;
        case EventKind::Close: t += "<close " + v + ">"; break;
        case EventKind::Exit: t += "<exit " + v + ">"; break;
        }
    }
    return t;
}

} // namespace fake

using fake::EventKind;
using fake::S;

// ---- platform.h over the state above -------------------------------------

void ConWriteBytes(const uint8_t* p, uint32_t n)
{
    const std::string_view text(reinterpret_cast<const char*>(p), n);
    S.Output.append(text);
    fake::Record(EventKind::Write, 0, text);
}

void ConWriteChar(Char ch)
{
    uint8_t bytes[4];
    ConWriteBytes(bytes, EncodeUtf8(ch, bytes));
}

void ConWrite(const Text80& t)
{
    ConWriteBytes(t.Ch, t.Len);
}

void ConWriteLn()
{
    ConWriteBytes(reinterpret_cast<const uint8_t*>("\r\n"), 2);
}

void SetBreakCheck(bool on)
{
    fake::Record(EventKind::BreakCheck, on ? 1 : 0);
}

bool PauseBreakEnds()
{
    return S.PauseBreakEnds;
}

Char ReadKey()
{
    Char key;
    if (S.HeldScan >= 0) {
        key = static_cast<uint8_t>(S.HeldScan);
        S.HeldScan = -1;
    } else {
        // A flush leaves an emptied burst at the front; dropping it here brings the next one up.
        while (!S.Bursts.empty() && S.Bursts.front().empty())
            S.Bursts.pop_front();
        if (S.Bursts.empty())
            ExitWith(99);  // end of input
        std::string& burst = S.Bursts.front();
        key = static_cast<uint8_t>(burst[0]);
        size_t used = 1;
        // A burst of 0, 59, 97 gives 0 now, then 59 from HeldScan, then 97. A zero that ends its
        // burst is followed by a scan code of 0.
        if (key == 0) {
            // The scan code is held apart so a flush cannot take it.
            S.HeldScan = burst.size() > 1 ? static_cast<uint8_t>(burst[1]) : 0;
            used = burst.size() > 1 ? 2 : 1;
        }
        burst.erase(0, used);
    }
    fake::Record(EventKind::Key, key);
    return key;
}

void FlushKeyboard()
{
    // Cleared, not removed: a second flush before the next ReadKey then finds the same empty burst
    // and spares the keys of later ones.
    if (!S.Bursts.empty())
        S.Bursts.front().clear();
    fake::Record(EventKind::Flush, 0);
}

void Sound(uint32_t hz)
{
    fake::Record(EventKind::Sound, hz);
}

uint32_t PageLength()
{
    return 24;
}

void NoSound()
{
    fake::Record(EventKind::NoSound, 0);
}

void Delay(uint32_t ms)
{
    fake::Record(EventKind::Delay, ms);
}

void ExitWith(uint8_t code)
{
    fake::Record(EventKind::Exit, code);
    // Jumping needs a live setjmp, so without one the test program stops with a message.
    if (S.Exit == nullptr) {
        fprintf(stderr, "fake platform: ExitWith(%d) outside fake::RunToExit\n", code);
        abort();
    }
    S.ExitCode = code;
    longjmp(*S.Exit, 1);
}

uint32_t ArgCount()
{
    return static_cast<uint32_t>(S.Words.size());
}

// Word 0 is the program path, the tail's words count from 1, and an index past the last gives an
// empty text.
Text80 ArgWord(uint32_t i)
{
    Text80 t;
    t.Len = 0;
    if (i == 0) {
        StoreText(t, reinterpret_cast<const uint8_t*>(S.ProgramPath.data()),
                  static_cast<uint32_t>(S.ProgramPath.size()));
    } else if (i <= S.Words.size()) {
        const fake::Word& w = S.Words[i - 1];
        StoreText(t, reinterpret_cast<const uint8_t*>(S.Tail.data()) + w.Start, w.Len);
    }
    return t;
}

int OpenText(const Text80& name)
{
    int result = 0;
    if (!S.HaveFile || name.Len == 0 || !fake::SameName(S.FileName, name))
        result = 2;  // file not found
    if (result == 0) {
        S.Open = true;
        S.FilePos = 0;
        // Restarting the count makes FailRead and the read sizes apply afresh to each open.
        S.Reads = 0;
        S.Buffer.assign(S.BufferSize, 0);
        if (S.NativeText)
            StartNativeText(S.Reader, fake::FillFromFile, nullptr, S.Buffer.data(), S.BufferSize);
        else
            ReaderStart(S.Reader, fake::FillFromFile, nullptr, S.Buffer.data(), S.BufferSize);
    }
    fake::Record(EventKind::Open, static_cast<uint32_t>(result),
                 std::string_view(reinterpret_cast<const char*>(name.Ch), name.Len));
    return result;
}

int ReadLine80(Text80& buffer)
{
    if (!S.Open)
        return IoNotOpen;
    return S.NativeText ? ReadNativeLine(S.Reader, buffer) : ReadDosLine(S.Reader, buffer);
}

int AtEnd(bool& atEnd)
{
    if (!S.Open)
        return IoNotOpen;
    return ReaderAtEnd(S.Reader, atEnd);
}

int CloseText()
{
    if (!S.Open)
        return IoNotOpen;
    // Closed even when an error is reported, so a second close returns IoNotOpen and records
    // nothing.
    S.Open = false;
    const int result = S.CloseError;
    fake::Record(EventKind::Close, static_cast<uint32_t>(result));
    return result;
}
