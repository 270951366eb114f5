// Key bytes from the terminal or, with none, from standard input; without a
// terminal only the bytes of the keys used are taken from the input.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/key_source.h"
#include "platform/posix/keys.h"

namespace {

// Without a terminal, bytes after the last key used belong to the next
// program on the same input. A pipe is looked at without being emptied (a
// tee into a private pipe) and only the used bytes are taken out; a file is
// read a block at a time and the offset moved back to the last key used;
// anything else is read a byte at a time.
enum class Source : uint8_t { Unknown, Terminal, Pipe, File, Bytes };

Source From = Source::Unknown;
uint8_t Buf[4096];
uint32_t Head;  // Buf[Head, Head + Len): read but not yet used
uint32_t Len;
// Pipe: used bytes still at the front of the pipe, and how many of the
// unused ones at Buf[Head] have already been taken out of it.
volatile sig_atomic_t Owed;
uint32_t Ahead;
int Peek[2] = {-1, -1};
// File: bytes read past the last one used.
volatile sig_atomic_t Unread;

// Set by a continue after a stop: the wait under way starts again in full.
volatile sig_atomic_t WaitContinued;

int64_t NowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The time left of a wait of at most timeoutMs (-1: for ever), for poll.
// An interrupted poll goes on with what is left, not with the whole wait
// again; a continue after a stop gives the whole wait back.
class WaitClock {
public:
    explicit WaitClock(int timeoutMs) : timeoutMs_(timeoutMs)
    {
        if (timeoutMs_ >= 0)
            Start();
    }
    int LeftMs()
    {
        if (timeoutMs_ < 0)
            return -1;
        if (WaitContinued != 0)
            Start();
        const int64_t left = deadline_ - NowMs();
        return left > 0 ? static_cast<int>(left) : 0;
    }

private:
    void Start()
    {
        WaitContinued = 0;
        deadline_ = NowMs() + timeoutMs_;
    }
    int timeoutMs_;
    int64_t deadline_ = 0;
};

// Only Linux can look into a pipe without emptying it (tee); elsewhere, and
// with PLYN_PORTABLE, a pipe is read a byte at a time, so only the bytes of
// the keys used leave it all the same.
#if defined(__linux__) && !defined(PLYN_PORTABLE)
#define PLYN_PIPE_PEEK 1
#endif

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

Source FindSource()
{
    if (Console.KeyIsTty)
        return Source::Terminal;
    struct stat st;
    if (fstat(Console.KeyFd, &st) != 0)
        return Source::Bytes;
    if (S_ISFIFO(st.st_mode))
        return PipeSource();
    if (S_ISREG(st.st_mode) && lseek(Console.KeyFd, 0, SEEK_CUR) >= 0)
        return Source::File;
    return Source::Bytes;
}

// Keeps the signals that end the program away while the counts and the
// input disagree.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t saved_;
};

void Compact()
{
    if (Head == 0)
        return;
    memmove(Buf, Buf + Head, Len);
    Head = 0;
}

// Takes n bytes off the front of the pipe. Never waits: bytes another
// reader took are not waited for. Safe inside a signal handler.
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

// The one place that looks into the pipe: copies up to cap bytes from its
// front to `to` without taking them out (tee into the private pipe, read
// back from it). Returns the bytes copied, 0 at the end of input, or -1
// with errno (EAGAIN: nothing there yet).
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
    ssize_t copied;
    uint32_t known;
    {
        const SignalsHeld held;
        TakeFromPipe(static_cast<uint32_t>(Owed));  // the copy starts at the front
        Owed = 0;
        Compact();
        known = Len - Ahead;
        // The copy starts with the known bytes again; reading it in over
        // them leaves them as they are.
        copied = CopyPipeFront(Buf + Ahead, sizeof Buf - Ahead);
        if (copied > static_cast<ssize_t>(known)) {
            Len = Ahead + static_cast<uint32_t>(copied);
        } else if (copied < 0 && errno != EAGAIN) {
            // No tee here: take the bytes held and go on a byte at a time.
            TakeFromPipe(known);
            Ahead = Len;
            From = Source::Bytes;
            return false;
        }
    }
    if (copied > static_cast<ssize_t>(known))
        return true;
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
    const SignalsHeld held;
    TakeFromPipe(known);
    Ahead = Len;
}

void ReadFileBlock()
{
    ssize_t got;
    {
        const SignalsHeld held;
        Compact();
        do
            got = read(Console.KeyFd, Buf + Len, sizeof Buf - Len);
        while (got < 0 && errno == EINTR);
        if (got > 0) {
            Len += static_cast<uint32_t>(got);
            Unread = Unread + static_cast<sig_atomic_t>(got);
        }
    }
    if (got <= 0)
        ExitWith(ExitError);  // end of input or read error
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
    // there. The end of input is left to the next ReadMoreKeyBytes.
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

} // namespace

void OpenKeySource()
{
    if (From == Source::Unknown)
        From = FindSource();
}

const uint8_t* HeldKeyBytes()
{
    return Buf + Head;
}

uint32_t HeldKeyCount()
{
    return Len;
}

bool ReadMoreKeyBytes(int timeoutMs)
{
    WaitClock clock(timeoutMs);
    for (;;) {
        if (From == Source::File) {
            ReadFileBlock();
            return true;
        }
        if (From == Source::Pipe) {
            if (PeekPipe())
                return true;
            if (From == Source::Pipe)
                BeforePipeWait();
        }
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        // A stop may have come and gone before this wait began, as well as
        // during it (which ends the poll with EINTR).
        RedrawAfterContinue();
        const int ready = poll(&pfd, 1, clock.LeftMs());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        if (From == Source::Pipe)
            continue;
        // A byte at a time, from a terminal too: what follows the last key
        // used stays queued for the next reader. A sequence's bytes arrive
        // together, so each further byte is there at once.
        Compact();
        if (ReadSome(Buf + Len, 1) > 0) {
            ++Len;
            return true;
        }
    }
}

bool TakeReadyKeyBytes()
{
    switch (From) {
    case Source::Pipe:
        return PeekPipe();
    case Source::File:
        ReadFileBlock();
        return true;
    case Source::Bytes:
        return TakeReadyByte();
    default:
        return false;
    }
}

void UseKeyBytes(uint32_t n)
{
    Head += n;
    Len -= n;
    if (From == Source::Pipe) {
        const uint32_t gone = n < Ahead ? n : Ahead;
        Ahead -= gone;
        Owed = Owed + static_cast<sig_atomic_t>(n - gone);
    } else if (From == Source::File) {
        Unread = Unread - static_cast<sig_atomic_t>(n);
    }
}

void DropTerminalKeys()
{
    tcflush(Console.KeyFd, TCIFLUSH);
    Head = 0;
    Len = 0;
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

void KeyWaitContinued()
{
    WaitContinued = 1;
}

void KeyboardLeaveUnused()
{
    if (From == Source::Pipe)
        TakeFromPipe(static_cast<uint32_t>(Owed));
    else if (From == Source::File && Unread > 0)
        lseek(Console.KeyFd, -static_cast<off_t>(Unread), SEEK_CUR);
}
