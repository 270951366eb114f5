// Terminal set-up and restore, text output and exit on POSIX.
#include <errno.h>
#include <initializer_list>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/common/line_scan.h"
#include "platform/common/per_line.h"
#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/posix_start.h"
#include "platform/posix/signals.h"
#include "platform/posix/render.h"
#include "platform/posix/speaker.h"

PosixConsole Console;

namespace {

uint8_t OutBuf[1 << 16];
uint32_t OutLen;
// On a terminal: the cursor's column as far as an exit needs it, 0 at the
// start of a row.
volatile sig_atomic_t Column;

// The row begun since the last line end, as written out (bells left out),
// noted as each buffer goes out rather than byte by byte: what a stop's
// redraw shows again, and without a terminal whether an exit must end the
// row. A longer row keeps its start.
constexpr uint32_t RowCap = 2 * 80 * MaxRenderedBytes;
uint8_t Row[RowCap];
volatile sig_atomic_t RowLen;

// A locale name without a character set (en_US) still has one where the
// locale is installed; C, POSIX and names unknown here count as UTF-8.
bool NamelessCharsetIsUtf8(const char* name)
{
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t{});
    if (loc == locale_t{})
        return true;
    // Not nl_langinfo_l: a statically linked glibc answers it for the
    // global locale, whatever loc is.
    const locale_t before = uselocale(loc);
    const char* set = nl_langinfo(CODESET);
    const bool utf8 = strcmp(set, "UTF-8") == 0 || strcmp(set, "ANSI_X3.4-1968") == 0;
    uselocale(before);
    freelocale(loc);
    return utf8;
}

// A locale that names a character set other than UTF-8 gets plain ASCII.
bool LocaleIsUtf8()
{
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = getenv(var);
        if (v != nullptr && *v != 0) {
            name = v;
            break;
        }
    }
    if (name == nullptr)
        return true;
    const char* dot = strchr(name, '.');
    if (dot == nullptr)
        return NamelessCharsetIsUtf8(name);
    char set[16];
    size_t n = 0;
    for (const char* c = dot + 1; *c != 0 && *c != '@' && n + 1 < sizeof set; ++c)
        if (*c != '-' && *c != '_')
            set[n++] = static_cast<char>(*c | 0x20);
    set[n] = 0;
    return strcmp(set, "utf8") == 0;
}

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

// A closed standard descriptor would go to the next file opened, and the
// text file would become the key source. Park /dev/null there, read-only,
// so reads end and writes fail as they would have.
void CoverClosedStandardFds()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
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

// Where the cursor stands in its row: glyphs move it on, CR takes it home,
// BS back one, LF and BEL leave it. Out of line: only a terminal needs it.
__attribute__((noinline)) void TrackColumn(const uint8_t* p, uint32_t n)
{
    sig_atomic_t col = Column;
    for (uint32_t i = 0; i < n; ++i) {
        switch (p[i]) {
        case 13: col = 0; break;
        case 8: col = col > 0 ? col - 1 : 0; break;
        case 10: case 7: break;
        default: col = col < (1 << 20) ? col + 1 : col; break;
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

// A row's end, every other write when paging, goes into the buffer as its
// two bytes, with no pass through the renderer; without a terminal a row
// ends in LF alone, as lines of text do here. False when there is no room.
inline bool AppendRowEnd()
{
    if (OutLen > sizeof OutBuf - 2)
        return false;
    if (Console.TextIsTty) {
        Column = 0;
        OutBuf[OutLen++] = 13;
    }
    OutBuf[OutLen++] = 10;
    return true;
}

// A line of the file that its reader found printable ASCII throughout goes
// into the buffer unrendered: copied from its record of 80 codes in whole
// lanes, as many as hold it, and the length moved by its own. False when p
// is not that line's codes or the room is short.
inline bool AppendPlainLine(const Text80* line, const uint8_t* p, uint32_t n)
{
    // Compared as numbers: the copy reads the record, whatever p points into.
    if (line == nullptr || reinterpret_cast<uintptr_t>(p) != reinterpret_cast<uintptr_t>(line->Ch) ||
        n != line->Len || OutLen > sizeof OutBuf - sizeof line->Ch)
        return false;
    if (Console.TextIsTty)
        TrackColumn(p, n);
#if defined(PLYN_VECTOR_SCAN)
    // Lane by lane, not as a copy of n bytes, which a compiler may make a
    // call or a slow string instruction.
    for (uint32_t i = 0; i < sizeof line->Ch; i += 16) {
        const Lanes v = LoadLanes(line->Ch + i);
        __builtin_memcpy(OutBuf + OutLen + i, &v, sizeof v);
        if (i + 16 >= n)
            break;
    }
#else
    __builtin_memcpy(OutBuf + OutLen, line->Ch, sizeof line->Ch);
#endif
    OutLen += n;
    return true;
}

// Output larger than the room left, a chunk at a time; apart from
// ConWriteBytes so its usual case needs no registers saved.
__attribute__((noinline)) void WriteInChunks(const uint8_t* p, uint32_t n)
{
    while (n > 0) {
        const auto room = static_cast<uint32_t>((sizeof OutBuf - OutLen) / MaxRenderedBytes);
        if (room == 0) {
            FlushOutput();
            continue;
        }
        const uint32_t take = n < room ? n : room;
        OutLen += RenderCp437(p, take, Console.Utf8, OutBuf + OutLen);
        p += take;
        n -= take;
    }
}

} // namespace

void StartConsole()
{
    CoverClosedStandardFds();
    Console.Utf8 = LocaleIsUtf8();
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
        NoteRow(OutBuf, n);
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
        NoteRow(OutBuf, n);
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

// Any text: its codes rendered into the buffer. Out of line, so that
// ConWriteBytes is small enough to inline where paging calls it.
__attribute__((noinline)) void WriteRendered(const uint8_t* p, uint32_t n)
{
    if (Console.TextIsTty) {
        TrackColumn(p, n);
    } else if (n == 2 && p[0] == 13 && p[1] == 10) {
        // A row's end that found no room: LF alone, as in AppendRowEnd.
        ++p;
        --n;
    }
    // Rendered straight into the buffer when it fits, the usual case.
    if (uint64_t{n} * MaxRenderedBytes <= sizeof OutBuf - OutLen) {
        OutLen += RenderCp437(p, n, Console.Utf8, OutBuf + OutLen);
        return;
    }
    WriteInChunks(p, n);
}

} // namespace

PLYN_PER_LINE void ConWriteBytes(const uint8_t* p, uint32_t n)
{
    if (n == 2 && p[0] == 13 && p[1] == 10 && AppendRowEnd())
        return;
    const Text80* plain = Console.PlainLine;
    Console.PlainLine = nullptr;  // the note holds for the next text only
    if (AppendPlainLine(plain, p, n))
        return;
    WriteRendered(p, n);
}
PLYN_PER_LINE_END

PLYN_PER_LINE void ConWriteLn()
{
    static const uint8_t crlf[2] = {13, 10};
    ConWriteBytes(crlf, 2);
}
PLYN_PER_LINE_END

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
