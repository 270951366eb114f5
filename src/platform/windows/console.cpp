// The Windows console. Text comes as UTF-8 and goes to CONOUT$ as UTF-16,
// each character as ShownChar shows it, so nothing can start an escape
// sequence whatever the console's code page or modes; CR, LF, BS and BEL
// act as on a PC screen. Without a console, text goes to standard output as
// UTF-8, shown the same way.
#include "platform/common/cp437.h"
#include "platform/common/shown_char.h"
#include "platform/platform.h"
#include "platform/windows/layer.h"
#include "platform/windows/utf16.h"

WindowsConsole Console;

namespace {

DWORD SavedInMode;
DWORD SavedOutMode;
bool HaveInMode;
bool HaveOutMode;
volatile LONG Exiting;

// Console: UTF-16 glyphs; no console: UTF-8 bytes.
wchar_t Wide[2048];
uint32_t WideLen;
uint8_t Bytes[4096];
uint32_t ByteLen;
bool AtColumn0 = true;  // known to be in column 1: an LF needs no fix-up
// Without a console: text has gone out since the last line end (a bell
// alone begins no row). The way out ends that row, so a log holds whole
// lines.
volatile LONG RowBegun;

constexpr uint8_t Bel = 7;
constexpr uint8_t Bs = 8;
constexpr uint8_t Lf = 10;
constexpr uint8_t Cr = 13;

HANDLE OpenConsoleFile(const wchar_t* name)
{
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

void WriteWide(const wchar_t* p, uint32_t n)
{
    while (n > 0) {
        DWORD done = 0;
        if (!WriteConsoleW(Console.TextOut, p, n, &done, nullptr) || done == 0)
            ExitNow(ExitError);
        p += done;
        n -= done;
    }
}

void WriteStream(const uint8_t* p, uint32_t n)
{
    while (n > 0) {
        DWORD done = 0;
        if (!WriteFile(Console.TextOut, p, n, &done, nullptr) || done == 0)
            ExitNow(ExitError);
        p += done;
        n -= done;
    }
}

bool CursorAt(COORD& at)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(Console.TextOut, &info))
        return false;
    at = info.dwCursorPosition;
    return true;
}

// LF moves one row down and keeps the column; at the bottom the screen
// scrolls. The console's own newline scrolls but goes to column 1, so the
// column is put back after it.
void LineFeed()
{
    if (AtColumn0) {
        Wide[WideLen++] = L'\n';
        return;
    }
    FlushOutput();
    COORD at{};
    const bool known = CursorAt(at);
    WriteWide(L"\n", 1);
    COORD now{};
    if (known && at.X != 0 && CursorAt(now)) {
        now.X = at.X;
        SetConsoleCursorPosition(Console.TextOut, now);
    }
}

void BackSpace()
{
    FlushOutput();
    COORD at{};
    if (CursorAt(at) && at.X > 0) {
        --at.X;
        SetConsoleCursorPosition(Console.TextOut, at);
        AtColumn0 = at.X == 0;
    }
}

// The character at p[i] as it is shown; moves i past it. A byte that is not
// valid UTF-8 is its PC code's glyph, as in a line of such bytes.
uint32_t NextShown(const uint8_t* p, uint32_t n, uint32_t& i)
{
    uint32_t cp = 0;
    const int k = DecodeUtf8(p + i, n - i, cp);
    if (k > 0) {
        i += static_cast<uint32_t>(k);
        return ShownChar(cp);
    }
    return Cp437Glyph(p[i++]);
}

// One character, already as shown, into the console's buffer.
void ToConsole(uint32_t c)
{
    if (WideLen + 2 >= sizeof Wide / sizeof Wide[0])
        FlushOutput();
    switch (c) {
    case Cr:
        Wide[WideLen++] = L'\r';
        AtColumn0 = true;
        break;
    case Lf:
        LineFeed();
        break;
    case Bs:
        BackSpace();
        break;
    case Bel:
        Wide[WideLen++] = L'\a';
        break;
    default:
        WideLen += PutUtf16(c, Wide + WideLen);
        AtColumn0 = false;
    }
}

void ToStream(uint32_t c)
{
    if (ByteLen + 4 > sizeof Bytes)
        FlushOutput();
    ByteLen += EncodeUtf8(c, Bytes + ByteLen);
    if (c != Bel)
        RowBegun = c != Lf;
}

void Put(uint32_t shown)
{
    if (Console.TextToConsole)
        ToConsole(shown);
    else
        ToStream(shown);
}

bool IsPrintableAscii(uint8_t b)
{
    return b >= 0x20 && b < 0x7F;
}

// A run of printable ASCII, most of any text, copied as it is without a
// decode; returns its length.
uint32_t PutAsciiRun(const uint8_t* p, uint32_t n)
{
    uint32_t k = 0;
    if (Console.TextToConsole) {
        for (; k < n && IsPrintableAscii(p[k]); ++k) {
            if (WideLen == sizeof Wide / sizeof Wide[0])
                FlushOutput();
            Wide[WideLen++] = static_cast<wchar_t>(p[k]);
        }
        if (k > 0)
            AtColumn0 = false;
    } else {
        for (; k < n && IsPrintableAscii(p[k]); ++k) {
            if (ByteLen == sizeof Bytes)
                FlushOutput();
            Bytes[ByteLen++] = p[k];
        }
        if (k > 0)
            RowBegun = 1;
    }
    return k;
}

// Written as it is: a failure here changes nothing on the way out.
void EndStartedRow()
{
    static const uint8_t crlf[2] = {Cr, Lf};
    DWORD done = 0;
    if (!Console.TextToConsole && RowBegun)
        WriteFile(Console.TextOut, crlf, 2, &done, nullptr);
}

BOOL WINAPI OnControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (Console.BreakCheck || Console.ReadingFile)
            ExitNow(ExitError);
        InterlockedExchange(&Console.PendingBreak, 1);
        SetEvent(Console.BreakEvent);
        return TRUE;
    default:  // the window closed, logoff, shutdown
        ExitNow(ExitError);
    }
}

// A fault still puts the console back; the process then ends as it would,
// without a dialog (SetErrorMode).
LONG WINAPI OnFault(EXCEPTION_POINTERS*)
{
    RestoreConsole();
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void StartConsole()
{
    SetUnhandledExceptionFilter(OnFault);
    Console.BreakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const HANDLE in = OpenConsoleFile(L"CONIN$");
    if (in != INVALID_HANDLE_VALUE && GetConsoleMode(in, &SavedInMode)) {
        Console.KeyIn = in;
        Console.KeysFromConsole = true;
        HaveInMode = true;
        // Keys one at a time, unechoed, Ctrl-C as a key, no escape
        // sequences for keys, no mouse or window events.
        SetConsoleMode(in, SavedInMode & ~static_cast<DWORD>(
                               ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                               ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT |
                               ENABLE_VIRTUAL_TERMINAL_INPUT));
    } else {
        if (in != INVALID_HANDLE_VALUE)
            CloseHandle(in);
        Console.KeyIn = GetStdHandle(STD_INPUT_HANDLE);
    }
    const HANDLE out = OpenConsoleFile(L"CONOUT$");
    if (out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &SavedOutMode)) {
        Console.TextOut = out;
        Console.TextToConsole = true;
        HaveOutMode = true;
        // CR, BEL and the wrap at the last column by the console; no
        // escape sequences, whatever the console was set to.
        SetConsoleMode(out, (SavedOutMode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
                                ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                                    DISABLE_NEWLINE_AUTO_RETURN));
    } else {
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        Console.TextOut = GetStdHandle(STD_OUTPUT_HANDLE);
    }
    // A parent that ignored Ctrl-C passed that on; PLYN wants to see it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnControl, TRUE);
}

void RestoreConsole()
{
    if (HaveInMode)
        SetConsoleMode(Console.KeyIn, SavedInMode);
    if (HaveOutMode)
        SetConsoleMode(Console.TextOut, SavedOutMode);
}

void ExitNow(UINT code)
{
    // The control handler runs on a thread of its own: one way out only.
    if (InterlockedExchange(&Exiting, 1) != 0)
        Sleep(INFINITE);
    EndStartedRow();
    RestoreConsole();
    KeyboardLeaveUnused();
    ExitProcess(code);
}

void FlushOutput()
{
    if (WideLen > 0) {
        const uint32_t n = WideLen;
        WideLen = 0;
        WriteWide(Wide, n);
    }
    if (ByteLen > 0) {
        const uint32_t n = ByteLen;
        ByteLen = 0;
        WriteStream(Bytes, n);
    }
}

void ConWriteBytes(const uint8_t* p, uint32_t n)
{
    for (uint32_t i = 0; i < n;) {
        i += PutAsciiRun(p + i, n - i);
        if (i < n)
            Put(NextShown(p, n, i));
    }
    // Visible on return: a slow file or a wait never hides what was written.
    FlushOutput();
}

void ConWrite(const Text80& t)
{
    ConWriteBytes(t.Ch, t.Len);
}

void ConWriteChar(Char ch)
{
    Put(ShownChar(ch));
    FlushOutput();
}

// A row's end: CR then LF into the buffer, as the pair shows, with no pass
// over them.
void ConWriteLn()
{
    if (Console.TextToConsole) {
        if (WideLen + 2 > sizeof Wide / sizeof Wide[0])
            FlushOutput();
        Wide[WideLen++] = L'\r';
        Wide[WideLen++] = L'\n';
        AtColumn0 = true;
    } else {
        if (ByteLen + 2 > sizeof Bytes)
            FlushOutput();
        Bytes[ByteLen++] = Cr;
        Bytes[ByteLen++] = Lf;
        RowBegun = 0;
    }
    FlushOutput();
}

void SetBreakCheck(bool on)
{
    Console.BreakCheck = on;
}

uint32_t PageLength()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!Console.TextToConsole || !GetConsoleScreenBufferInfo(Console.TextOut, &info))
        return 24;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (rows >= 25)
        return 24;
    return rows > 1 ? static_cast<uint32_t>(rows - 1) : 1;
}

void ExitWith(uint8_t code)
{
    FlushOutput();
    ExitNow(code);
}
