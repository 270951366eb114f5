// Keys on POSIX, in the order a key travels: the wait for its bytes (the
// timeout's clock, a stop and continue on the way), the read (from the
// terminal, a pipe, a file or anything else), the decoding into
// keystrokes, the scan code held after a 0, and the flushes.
//
// Without a terminal, bytes after the last key used belong to the next
// program on the same input, so only the bytes of the keys used are taken
// from it, on every path and however PLYN ends.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__) && !defined(PLYN_PORTABLE)
#include <sys/epoll.h>
#endif

#include "platform/common/byte_keys.h"
#include "platform/common/held_scan.h"
#include "platform/common/key_timeout.h"
#include "platform/platform.h"
#include "platform/posix/layer.h"

namespace {

// The input, found out before the first key is read.
enum class Source : uint8_t { Unknown, Terminal, Pipe, File, Bytes };
Source From = Source::Unknown;

// The bytes read and not yet used: Buf[Head, Head + Len).
uint8_t Buf[4096];
uint32_t Head;
uint32_t Len;

// ---- The wait --------------------------------------------------------------

constexpr int64_t Never = -1;

// When the wait for the key asked for ends: the unattended timeout's clock
// runs per key, whatever bytes that make no key come meanwhile.
int64_t KeyDeadline = Never;
// A stop and continue came: the row waited on goes again, once PLYN is in
// the foreground.
bool RowToRedraw;

int64_t NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int LeftMs(int64_t until)
{
    if (until == Never)
        return -1;
    const int64_t left = until - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The user is back after a stop: the wait for the key starts again in full.
void AfterStop()
{
    RowToRedraw = true;
    if (KeyDeadline != Never)
        KeyDeadline = NowMs() + KeyTimeoutMs();
}

#if defined(__linux__) && !defined(PLYN_PORTABLE)
// On a terminal the wait is an epoll wait: unlike poll it ends with EINTR
// after a stop (SIGSTOP included, which no handler sees), so a continue that
// finds PLYN running is told apart and changes nothing.
int Epoll = -1;

void OpenTerminalWait()
{
    Epoll = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    if (Epoll >= 0 && epoll_ctl(Epoll, EPOLL_CTL_ADD, Console.KeyFd, &ev) != 0) {
        close(Epoll);
        Epoll = -1;
    }
}

// poll's result; with EINTR, stopped tells that no signal but a stop and
// continue cut the wait short.
int WaitOnKeys(int ms, SignalsOutside& outside, bool& stopped)
{
    if (Epoll < 0) {
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        return PollWithMask(&pfd, 1, ms, outside.LetIn());
    }
    epoll_event ev{};
    const int ready = epoll_pwait(Epoll, &ev, 1, ms, outside.LetIn(true));
    stopped = ready < 0 && errno == EINTR;
    return ready;
}
#else
void OpenTerminalWait()
{
}

int WaitOnKeys(int ms, SignalsOutside& outside, bool&)
{
    pollfd pfd{Console.KeyFd, POLLIN, 0};
    return PollWithMask(&pfd, 1, ms, outside.LetIn());
}
#endif

// Until the key input has bytes to read (true) or the clock reaches until
// (false). The signals noted meanwhile are acted on before each wait, none
// slipping in between; a wait for a key's first byte passes KeyDeadline,
// which a stop and continue move on.
bool WaitReadable(const int64_t& until)
{
    bool stopped = false;
    for (;;) {
        // Written with the signals let in: the terminal may hold the write.
        if (RowToRedraw && RedrawAfterContinue())
            RowToRedraw = false;
        SignalsOutside outside;
        // A stop may have come and gone before this wait began, as well as
        // during it. Any noted signal acts here, so an interrupted wait
        // with nothing to act on was a stop.
        const bool ownStop = ActOnSignals();
        const bool continued = TakeContinue();
        if (ownStop || continued || stopped) {
            AfterStop();
            stopped = false;
            continue;
        }
        const int ready = WaitOnKeys(LeftMs(until), outside, stopped);
        if (ready == 0)
            return false;
        if (ready > 0 || errno != EINTR)
            return true;  // a fault is met by the read
    }
}

// ---- The read --------------------------------------------------------------

void Compact()
{
    if (Head == 0)
        return;
    memmove(Buf, Buf + Head, Len);
    Head = 0;
}

// One read into to: the bytes read, or 0 when it is to be tried again. End
// of input, a hang-up or a read error ends the program.
uint32_t ReadSome(uint8_t* to, size_t n)
{
    const ssize_t got = read(Console.KeyFd, to, n);
    if (got > 0)
        return static_cast<uint32_t>(got);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return 0;
    ExitWith(ExitError);
}

// A terminal, a socket, a device: a byte at a time, so what follows the
// last key used stays queued for the next reader. A sequence's bytes arrive
// together, so each further byte is there at once.
bool MoreByBytes(const int64_t& until)
{
    for (;;) {
        if (!WaitReadable(until))
            return false;
        Compact();
        if (ReadSome(Buf + Len, 1) > 0) {
            ++Len;
            return true;
        }
    }
}

// One byte that is already in the input, taken without waiting for one.
bool TakeReadyByte()
{
    Compact();
#if defined(RWF_NOWAIT) && !defined(PLYN_PORTABLE)
    iovec v{Buf + Len, 1};
    if (preadv2(Console.KeyFd, &v, 1, -1, RWF_NOWAIT) != 1)
        return false;
#else
    // No read that refuses to wait: read only once poll has found the byte
    // there. The end of input is left to the next wait.
    pollfd pfd{Console.KeyFd, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0 || (pfd.revents & POLLIN) == 0)
        return false;
    ssize_t got;
    do
        got = read(Console.KeyFd, Buf + Len, 1);
    while (got < 0 && errno == EINTR);
    if (got != 1)
        return false;
#endif
    ++Len;
    return true;
}

// ---- A pipe, looked into without being emptied ------------------------------
//
// The idea: Linux copies the front of a pipe without taking it out (tee
// into a private pipe), so its keys are read a buffer at a time, and of
// them only the bytes the decoder uses are taken out of the pipe, just
// before the next look (Owed). Bytes seen but not used stay in it, except
// that before a wait they are taken too (Ahead), or the pipe would poll as
// ready for ever. Elsewhere, and with PLYN_PORTABLE, a pipe is read a byte
// at a time.

#if defined(__linux__) && !defined(PLYN_PORTABLE)
#define PLYN_PIPE_PEEK 1
#endif

// Used bytes still at the front of the pipe, and how many of the unused
// ones held have already been taken out of it.
uint32_t Owed;
uint32_t Ahead;
int Peek[2] = {-1, -1};

Source PipeSource()
{
#if defined(PLYN_PIPE_PEEK)
    // A packet pipe drops the rest of a packet at a short read.
    const int flags = fcntl(Console.KeyFd, F_GETFL);
    if (flags < 0 || (flags & O_DIRECT) != 0)
        return Source::Bytes;
    if (pipe2(Peek, O_CLOEXEC | O_NONBLOCK) != 0)
        return Source::Bytes;
    return Source::Pipe;
#else
    return Source::Bytes;
#endif
}

// Takes n bytes off the front of the pipe. Never waits: bytes another
// reader took are not waited for.
void TakeFromPipe(uint32_t n)
{
    uint8_t sink[512];
    while (n > 0) {
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        const int ready = poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (pfd.revents & POLLIN) == 0)
            return;
        const ssize_t got = read(Console.KeyFd, sink, n < sizeof sink ? n : sizeof sink);
        if (got > 0)
            n -= static_cast<uint32_t>(got);
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return;
    }
}

// Copies up to cap bytes from the pipe's front to `to` without taking them
// out. Returns the bytes copied, 0 at the end of input, or -1 with errno
// (EAGAIN: nothing there yet).
ssize_t CopyPipeFront(uint8_t* to, [[maybe_unused]] size_t cap)
{
#if defined(PLYN_PIPE_PEEK)
    const ssize_t copied = tee(Console.KeyFd, Peek[1], cap, SPLICE_F_NONBLOCK);
#else
    // Never reached: PipeSource picks a byte at a time.
    errno = ENOSYS;
    const ssize_t copied = -1;
#endif
    if (copied <= 0)
        return copied;
    uint32_t in = 0;
    while (in < static_cast<uint32_t>(copied)) {
        const ssize_t got = read(Peek[0], to + in, static_cast<size_t>(copied) - in);
        if (got > 0)
            in += static_cast<uint32_t>(got);
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return in;
}

// Copies what the pipe holds beyond the bytes already here. False when
// there is nothing new. Ends the program at the end of input.
bool PeekPipe()
{
    TakeFromPipe(Owed);  // the copy starts at the front
    Owed = 0;
    Compact();
    const uint32_t known = Len - Ahead;
    // The copy starts with the known bytes again; reading it in over them
    // leaves them as they are.
    const ssize_t copied = CopyPipeFront(Buf + Ahead, sizeof Buf - Ahead);
    if (copied > static_cast<ssize_t>(known)) {
        Len = Ahead + static_cast<uint32_t>(copied);
        return true;
    }
    if (copied < 0 && errno != EAGAIN) {
        // No tee here: take the bytes held and go on a byte at a time.
        TakeFromPipe(known);
        Ahead = Len;
        From = Source::Bytes;
        return false;
    }
    if (copied == 0 && known == 0)
        ExitWith(ExitError);  // end of input
    return false;
}

// Nothing new in the pipe: the bytes held are taken out of it, or it would
// poll as ready for ever. At the end of input they stay for the next reader.
void BeforePipeWait()
{
    const uint32_t known = Len - Ahead;
    if (known == 0)
        return;
    pollfd pfd{Console.KeyFd, POLLIN, 0};
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLHUP) != 0)
        ExitWith(ExitError);
    TakeFromPipe(known);
    Ahead = Len;
}

bool MoreFromPipe(const int64_t& until)
{
    for (;;) {
        if (PeekPipe())
            return true;
        if (From != Source::Pipe)
            return MoreByBytes(until);
        BeforePipeWait();
        if (!WaitReadable(until))
            return false;
    }
}

// ---- A file, read ahead and its offset put back ----------------------------
//
// The idea: a regular file is read a block at a time, and on the way out
// its offset goes back to just after the last key used (Unread), where the
// next program reads on.

uint32_t Unread;  // bytes read past the last one used

// The next block; false at the end of input or on a read error.
bool ReadFileBlock()
{
    Compact();
    ssize_t got;
    do
        got = read(Console.KeyFd, Buf + Len, sizeof Buf - Len);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    Len += static_cast<uint32_t>(got);
    Unread += static_cast<uint32_t>(got);
    return true;
}

bool MoreFromFile()
{
    if (!ReadFileBlock())
        ExitWith(ExitError);  // end of input or read error
    return true;
}

// ---- The input as the decoding loop sees it ---------------------------------

Source FindSource()
{
    if (Console.KeyIsTty) {
        OpenTerminalWait();
        return Source::Terminal;
    }
    struct stat st;
    if (fstat(Console.KeyFd, &st) != 0)
        return Source::Bytes;
    if (S_ISFIFO(st.st_mode))
        return PipeSource();
    if (S_ISREG(st.st_mode) && lseek(Console.KeyFd, 0, SEEK_CUR) >= 0)
        return Source::File;
    return Source::Bytes;
}

// Without a terminal, key bytes that are already in the input, taken
// without a flush: paged with piped keys, a page then costs no write, poll
// or read of its own.
bool TakeReadyKeyBytes()
{
    switch (From) {
    case Source::Pipe:
        return PeekPipe();
    case Source::File:
        return MoreFromFile();
    case Source::Bytes:
        return TakeReadyByte();
    default:
        return false;
    }
}

bool ReadMore(const int64_t& until)
{
    switch (From) {
    case Source::File:
        return MoreFromFile();
    case Source::Pipe:
        return MoreFromPipe(until);
    default:
        return MoreByBytes(until);
    }
}

struct KeyInput {
    const uint8_t* Held() { return Buf + Head; }
    uint32_t HeldCount() { return Len; }
    bool Wait(int32_t ms)
    {
        if (ms == WaitForKey && TakeReadyKeyBytes())
            return true;
        FlushOutput();  // everything written shows before the wait
        if (ms == WaitForKey)
            return ReadMore(KeyDeadline);
        const int64_t until = NowMs() + ms;
        return ReadMore(until);
    }
    // Only where looking ahead takes nothing from the next program: a pipe
    // looked into, a file read ahead. On a terminal a byte read is gone.
    // The end of input is left to the next wait.
    bool TakeReady()
    {
        if (From == Source::Pipe)
            return Len > Ahead && PeekPipe();
        return From == Source::File && Len < sizeof Buf && ReadFileBlock();
    }
    void Use(uint32_t n)
    {
        Head += n;
        Len -= n;
        if (From == Source::Pipe) {
            const uint32_t gone = n < Ahead ? n : Ahead;
            Ahead -= gone;
            Owed += n - gone;
        } else if (From == Source::File) {
            Unread -= n;
        }
    }
};

// ---- The key --------------------------------------------------------------

HeldScan Held;
bool InSequence;  // the rest of an over-long sequence is still to drop

} // namespace

Char ReadKey()
{
    Char code = 0;
    if (Held.Take(code))
        return code;
    if (From == Source::Unknown)
        From = FindSource();
    const int32_t timeoutMs = KeyTimeoutMs();
    KeyDeadline = timeoutMs < 0 ? Never : NowMs() + timeoutMs;
    KeyInput in;
    const DecodedKey d = NextByteKey(in, InSequence, CharsetKeyChars());
    return Held.Pass(static_cast<Char>(d.Code), d.Scan);
}

// ---- The flushes -----------------------------------------------------------

void FlushKeyboard()
{
    // Scripted answers on a pipe or in a file are never thrown away.
    if (!Console.KeyIsTty)
        return;
    // Only keys typed before what has been written could be seen are
    // thrown away.
    ShowOutput();
    tcflush(Console.KeyFd, TCIFLUSH);
    Head = 0;
    Len = 0;
    InSequence = false;
}

bool KeyboardTakeTypeAhead()
{
    if (!Console.KeyIsTty)
        return false;
    // A byte at a time, so that what follows a Ctrl-C stays queued.
    for (;;) {
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        const int ready = poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        Compact();
        uint8_t spill;
        uint8_t* const to = Len < KeyWindow ? Buf + Len : &spill;
        if (ReadSome(to, 1) == 0)
            continue;
        if (to != &spill)
            ++Len;
        if (*to == 3)
            return true;
    }
}

void KeyboardLeaveUnused()
{
    if (From == Source::Pipe)
        TakeFromPipe(Owed);
    else if (From == Source::File && Unread > 0)
        lseek(Console.KeyFd, -static_cast<off_t>(Unread), SEEK_CUR);
}

// ---- The unattended timeout ------------------------------------------------

namespace {

// The value in an 8-bit charset, a byte a key: -1 when one is none.
int32_t KeyTimeoutCharsOfCharset(const uint8_t* p, uint32_t n, const uint32_t* highChars,
                                 Char* chars)
{
    if (n > KeyTimeoutMaxLength)
        return -1;
    for (uint32_t i = 0; i < n; ++i) {
        chars[i] = p[i] < 0x80 ? p[i] : highChars[p[i] - 0x80];
        if (chars[i] == 0)
            return -1;
    }
    return static_cast<int32_t>(n);
}

} // namespace

void StartTimeout()
{
    // The value taken as keys are, in the terminal's charset.
    const char* v = getenv(KeyTimeoutName);
    Char chars[KeyTimeoutMaxLength];
    int32_t n = 0;
    if (v != nullptr) {
        const auto* p = reinterpret_cast<const uint8_t*>(v);
        const auto len = static_cast<uint32_t>(strlen(v));
        const uint32_t* high = CharsetKeyChars();
        n = high != nullptr ? KeyTimeoutCharsOfCharset(p, len, high, chars)
                            : KeyTimeoutCharsOfUtf8(p, len, chars);
    }
    StartKeyTimeout(chars, n);
}
