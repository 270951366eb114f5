// Terminal set-up and restore, text output and exit on POSIX.
#include <errno.h>
#include <initializer_list>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "base/utf8.h"
#include "platform/common/line_scan.h"
#include "platform/common/plain_text.h"
#include "platform/platform.h"
#include "platform/posix/layer.h"

PosixConsole Console;

namespace {

// Written out as soon as less than Reserve is left after a write, so that
// the next, one text's bytes at most, fits even rendered: no write checks
// the room first or is cut in two.
alignas(64) uint8_t OutBuf[1 << 17];
uint32_t OutLen;
constexpr uint32_t Piece = sizeof(Text80::Ch);
constexpr uint32_t Reserve = Piece * MaxRenderedBytes;
// On a terminal: the cursor's column as far as an exit needs it, 0 at the
// start of a row; noted, like the row, as each buffer goes out.
volatile sig_atomic_t Column;

// The row begun since the last line end, as written out (bells left out),
// noted as each buffer goes out rather than byte by byte: what a stop's
// redraw shows again, and without a terminal whether an exit must end the
// row. A longer row keeps its start.
constexpr uint32_t RowCap = 2 * Piece * MaxRenderedBytes;
uint8_t Row[RowCap];
volatile sig_atomic_t RowLen;

// In the background the terminal belongs to the foreground job, whose modes
// (a shell's line editor, say) must stay; ours went back at the stop.
bool InBackground()
{
    const pid_t foreground = tcgetpgrp(Console.KeyFd);
    return foreground > 0 && foreground != getpgrp();
}

// p[0..n) is about to go out: the row after its last line end follows, or
// continues, the row noted so far.
void NoteRow(const uint8_t* p, uint32_t n)
{
    uint32_t from = n;
    while (from > 0 && p[from - 1] != 10 && p[from - 1] != 13)
        --from;
    sig_atomic_t len = from > 0 ? 0 : RowLen;
    for (uint32_t i = from; i < n && len < static_cast<sig_atomic_t>(RowCap); ++i)
        if (p[i] != 7)
            Row[len++] = p[i];
    RowLen = len;
}

// False when the terminal or the output is gone.
bool WriteOut(const uint8_t* p, size_t n)
{
    while (n > 0) {
        ActOnSignals();  // a write cut short by a signal goes no further
        const ssize_t w = write(Console.TextFd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EINTR) {
            continue;
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pfd{Console.TextFd, POLLOUT, 0};
            PollActing(&pfd, 1, -1);
        } else {
            return false;
        }
    }
    return true;
}

void WriteAll(const uint8_t* p, size_t n)
{
    if (!WriteOut(p, n))
        ExitNow(ExitError);
}

// p[0..n), rendered, is about to go out: the row and, on a terminal, where
// the cursor will stand in it. Each glyph moves it on (in UTF-8 its first
// byte, as the rest start with the bits 10; in an 8-bit charset every byte),
// CR takes it home, BS back one, LF and BEL leave it.
void NoteOutput(const uint8_t* p, uint32_t n)
{
    NoteRow(p, n);
    if (!Console.TextIsTty)
        return;
    const bool utf8 = Console.Utf8;
    sig_atomic_t col = Column;
    for (uint32_t i = 0; i < n; ++i) {
        switch (p[i]) {
        case 13: col = 0; break;
        case 8: col = col > 0 ? col - 1 : 0; break;
        case 10: case 7: break;
        default:
            if ((!utf8 || (p[i] & 0xC0) != 0x80) && col < (1 << 20))
                ++col;
        }
    }
    Column = col;
}

// Ends the row the cursor stands in, if it has begun one, so that what
// comes after PLYN (the shell's prompt) starts on a row of its own.
void EndStartedRow()
{
    static const uint8_t crlf[2] = {13, 10};
    if (Console.TextIsTty) {
        if (Column != 0 && WriteOut(crlf, 2))
            Column = 0;
    } else if (RowLen != 0 && WriteOut(crlf + 1, 1)) {
        RowLen = 0;
    }
}

} // namespace

void StartConsole()
{
    Console.Utf8 = LocaleCharset().Utf8;
    StartSignals();
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
        Console.KeyFd = tty;
        Console.TextFd = tty;
    } else {
        Console.KeyFd = 0;
        Console.TextFd = 1;
    }
    Console.TextIsTty = isatty(Console.TextFd) == 1;
    if (tcgetattr(Console.KeyFd, &Console.Saved) == 0) {
        Console.KeyIsTty = true;
        termios& t = Console.Raw;
        t = Console.Saved;
        // Keys one at a time, unechoed, Ctrl-C/\/Z/S/Q as plain codes, CR as
        // CR; output unprocessed so LF only moves down.
        t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        t.c_cflag |= CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        Console.HaveModes = true;
        // TCSANOW: keys typed before PLYN started must survive for /K.
        ApplyModes();
        StartJobControl();
    }
}

void ApplyModes()
{
    if (!Console.HaveModes || InBackground())
        return;
    termios t = Console.Raw;
    if (Console.BreakCheck)
        t.c_lflag |= ISIG;
    tcsetattr(Console.KeyFd, TCSANOW, &t);
}

void RestoreTerminal()
{
    StopTone();
    if (Console.HaveModes && !InBackground())
        tcsetattr(Console.KeyFd, TCSANOW, &Console.Saved);
}

void LeaveTerminal()
{
    EndStartedRow();
    RestoreTerminal();
}

void ExitNow(int code)
{
    // No handler may cut in between the restore and the exit.
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    // What is still buffered goes out first; on the way out a failed write
    // changes nothing.
    const uint32_t n = OutLen;
    OutLen = 0;
    if (n > 0) {
        NoteOutput(OutBuf, n);
        WriteOut(OutBuf, n);
    }
    LeaveTerminal();
    KeyboardLeaveUnused();
    _exit(code);
}

void FlushOutput()
{
    const uint32_t n = OutLen;
    OutLen = 0;
    if (n > 0) {
        NoteOutput(OutBuf, n);
        WriteAll(OutBuf, n);
    }
}

bool RedrawAfterContinue()
{
    if (InBackground())
        return false;
    if (!Console.TextIsTty)
        return true;
    // The shell has written its own rows meanwhile ("Stopped", the command
    // of fg): the row goes again from the start of the one the cursor is in.
    static const uint8_t cr = 13;
    FlushOutput();
    WriteAll(&cr, 1);
    WriteAll(Row, static_cast<uint32_t>(RowLen));
    return true;
}

void ShowOutput()
{
    FlushOutput();
    // On a slow line the bytes may still be on their way.
    if (Console.TextIsTty)
        tcdrain(Console.TextFd);
}

namespace {

void KeepReserve()
{
    if (OutLen > sizeof OutBuf - Reserve)
        FlushOutput();
}

} // namespace

// Any text, in pieces that fit and end where a character does: printable
// ASCII is copied as it is, tested in the same pass; anything else is
// rendered.
void ConWriteBytes(const uint8_t* p, uint32_t n)
{
    for (;;) {
        uint32_t take = n < Piece ? n : Piece;
        while (take < n && take > Piece - 4 && !StartsChar(p[take]))
            --take;
        uint8_t* const out = OutBuf + OutLen;
        OutLen += CopyIfPrintable(p, take, out) ? take : RenderText(p, take, Console.Utf8, out);
        KeepReserve();
        if (take == n)
            return;
        p += take;
        n -= take;
    }
}

// A stored text, most often a line of the file: printable ASCII is copied
// as it is, in whole lanes from its record (the bytes past Len are the
// record's own), tested in the same pass, and so is plain text to a UTF-8
// terminal; anything else is rendered.
void ConWrite(const Text80& t)
{
    const uint32_t n = t.Len;
    uint8_t* const out = OutBuf + OutLen;
    if (CopyLanesIfPrintable(t.Ch, n, out) || (Console.Utf8 && CopyLanesIfPlain(t.Ch, n, out)))
        OutLen += n;
    else
        OutLen += RenderText(t.Ch, n, Console.Utf8, out);
    KeepReserve();
}

void ConWriteChar(Char ch)
{
    uint8_t bytes[4];
    ConWriteBytes(bytes, EncodeUtf8(ch, bytes));
}

// A row's end goes into the buffer as it is: CR LF on a terminal, LF alone
// without one, as lines of text end here.
void ConWriteLn()
{
    if (Console.TextIsTty)
        OutBuf[OutLen++] = 13;
    OutBuf[OutLen++] = 10;
    KeepReserve();
}

void SetBreakCheck(bool on)
{
    // With it on the terminal's interrupt keys raise signals, which end PLYN
    // with 99; off, they reach ReadKey as codes.
    Console.BreakCheck = on;
    ApplyModes();
}

uint32_t PageLength()
{
    // Asked at each page, so a window resized meanwhile is followed. A page
    // and its pause row must fit, or its first lines would scroll away
    // unseen; a larger or unknown screen keeps the PC's 24.
    winsize ws{};
    if (Console.TextIsTty && ioctl(Console.TextFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
        ws.ws_row < 25)
        return ws.ws_row > 1 ? ws.ws_row - 1u : 1u;
    return 24;
}

void ExitWith(uint8_t code)
{
    FlushOutput();  // output that cannot be written makes it 99
    ExitNow(code);
}
