// Keys from the terminal (or, with none, standard input), decoded into PC
// keystrokes.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include "front/run_state.h"
#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/keyboard.h"

namespace {

constexpr int EscapeWaitMs = 50;

uint8_t Pending[2 * MaxKeySequence];  // read but not yet returned
uint32_t PendingLen;
int HeldScan = -1;
bool InSequence;  // the rest of an over-long sequence is still to drop

// Reads more key bytes, waiting at most timeoutMs (-1: for ever). Returns
// false when the wait ran out. End of input or a hang-up ends the program.
bool ReadMore(int timeoutMs)
{
    for (;;) {
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return false;
        // Without a terminal take one byte at a time, so keys meant for the
        // next program on the same input stay there.
        const size_t room = Console.KeyIsTty ? sizeof Pending - PendingLen : 1;
        const ssize_t got = read(Console.KeyFd, Pending + PendingLen, room);
        if (got > 0) {
            PendingLen += static_cast<uint32_t>(got);
            return true;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        ExitWith(ExitError);  // end of input, hang-up or read error
    }
}

// Without a terminal, takes a key byte that is already in the input, so no
// flush is needed for it: paged with piped keys, a page then costs one read
// instead of a write, a poll and a read.
bool TakeReadyByte()
{
#if defined(RWF_NOWAIT)
    if (!Console.KeyIsTty) {
        iovec v{Pending + PendingLen, 1};
        if (preadv2(Console.KeyFd, &v, 1, -1, RWF_NOWAIT) == 1) {
            ++PendingLen;
            return true;
        }
    }
#endif
    return false;
}

} // namespace

uint8_t ReadKey()
{
    if (HeldScan >= 0) {
        const uint8_t scan = static_cast<uint8_t>(HeldScan);
        HeldScan = -1;
        return scan;
    }
    for (;;) {
        if (PendingLen == 0 && !TakeReadyByte()) {
            FlushOutput();  // everything written shows before the wait
            ReadMore(-1);
        }
        DecodedKey d = DecodeKey(Pending, PendingLen, PendingLen == sizeof Pending, InSequence);
        if (d.Consumed == 0) {
            FlushOutput();
            if (ReadMore(EscapeWaitMs))
                continue;
            d = DecodeKey(Pending, PendingLen, true, InSequence);
        }
        InSequence = d.InSequence;
        PendingLen -= d.Consumed;
        memmove(Pending, Pending + d.Consumed, PendingLen);
        if (d.Code < 0)
            continue;
        if (d.Code == 0)
            HeldScan = d.Scan;
        return static_cast<uint8_t>(d.Code);
    }
}

void FlushKeyboard()
{
    // Scripted answers on a pipe or in a file are never thrown away.
    if (!Console.KeyIsTty)
        return;
    tcflush(Console.KeyFd, TCIFLUSH);
    PendingLen = 0;
    InSequence = false;
}

bool KeyboardTakeTypeAhead()
{
    if (!Console.KeyIsTty)
        return false;
    bool ctrlC = false;
    for (;;) {
        pollfd pfd{Console.KeyFd, POLLIN, 0};
        const int ready = poll(&pfd, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ctrlC;
        uint8_t spill[64];
        const uint32_t room = sizeof Pending - PendingLen;
        uint8_t* const to = room > 0 ? Pending + PendingLen : spill;
        const ssize_t got = read(Console.KeyFd, to, room > 0 ? room : sizeof spill);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            ExitWith(ExitError);  // hang-up or read error, as in ReadMore
        if (memchr(to, 3, static_cast<size_t>(got)) != nullptr)
            ctrlC = true;
        if (room > 0)
            PendingLen += static_cast<uint32_t>(got);
    }
}
