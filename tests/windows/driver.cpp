// Runs PLYN.EXE cases in this console, under wine or Windows: reads
// cases.txt from the working folder, writes results.txt. For each case it
// clears the screen, types keys ahead, starts the command, and then, step
// by step, waits for a text on the screen, writes key records into the
// console input or sends a control event; at the end it waits for the exit
// and records the exit code, the screen rows, the cursor and the console
// modes before and after. Cases without a console get their standard input
// from a pipe or a file and their output through a pipe.
//
// Lines of cases.txt (texts as hex of UTF-16LE, data as hex of bytes):
//   case NAME | cmd HEX | dir HEX | env HEX (NAME=VALUE) | detach pipe|file HEX
//   ahead VK SCAN CHAR STATE | wait HEX | key VK SCAN CHAR STATE [REPEAT]
//   keynow VK SCAN CHAR STATE (no settling first) | ctrl_c | ctrl_break
//   noise (records that are no keystroke, waited out until read)
//   same_group | vt | start | type HEX | sleep MS | shot | end
// shot, once PLYN waits in its read, writes the window as it is: each row's
// characters and attributes ("cells CHARS ATTRS", every column), then
// "shotcursor ROW COLUMN".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

namespace {

HANDLE In;
HANDLE Out;
FILE* Results;

constexpr DWORD StepTimeoutMs = 15000;

struct Case {
    char Name[128];
    wchar_t Cmd[33000];
    bool Detach;
    bool FromFile;
    bool SameGroup;  // Ctrl-C reaches no process of a new process group
    unsigned char Data[4096];
    DWORD DataLen;
    wchar_t Dir[1024];
    wchar_t Env[8][512];  // NAME=VALUE, set while the case runs
    DWORD EnvCount;
};

Case Current;
PROCESS_INFORMATION Proc;
bool Running;
bool Failed;  // a step timed out: the rest of the case is skipped
HANDLE StdinRead, StdinWrite, StdoutRead, StdoutWrite, StdinFile;
DWORD ModesBefore[2];

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

DWORD FromHex(const char* hex, unsigned char* out, DWORD cap)
{
    DWORD n = 0;
    while (hex[0] && hex[1] && hex[0] != '\n' && n < cap) {
        out[n++] = static_cast<unsigned char>(HexValue(hex[0]) * 16 + HexValue(hex[1]));
        hex += 2;
    }
    return n;
}

void WideFromHex(const char* hex, wchar_t* out, DWORD cap)
{
    static unsigned char bytes[66000];
    const DWORD n = FromHex(hex, bytes, sizeof bytes);
    DWORD units = n / 2;
    if (units >= cap)
        units = cap - 1;
    for (DWORD i = 0; i < units; ++i)
        out[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    out[units] = 0;
}

void PutHex(const unsigned char* p, DWORD n)
{
    for (DWORD i = 0; i < n; ++i)
        fprintf(Results, "%02x", p[i]);
}

void PutWideHex(const wchar_t* p, DWORD n)
{
    for (DWORD i = 0; i < n; ++i)
        fprintf(Results, "%02x%02x", p[i] & 0xFF, (p[i] >> 8) & 0xFF);
}

bool Exited()
{
    return !Running || WaitForSingleObject(Proc.hProcess, 0) == WAIT_OBJECT_0;
}

void ClearScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(Out, &info);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(Out, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(Out, 0x07, cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(Out, COORD{0, 0});
    FlushConsoleInputBuffer(In);
}

// Row y of the screen buffer, without its trailing blanks; its length.
DWORD ReadRow(const CONSOLE_SCREEN_BUFFER_INFO& info, SHORT y, wchar_t (&row)[1024])
{
    DWORD width = static_cast<DWORD>(info.dwSize.X);
    if (width >= 1024)
        width = 1023;
    DWORD got = 0;
    ReadConsoleOutputCharacterW(Out, row, width, COORD{0, y}, &got);
    while (got > 0 && row[got - 1] == L' ')
        --got;
    row[got] = 0;
    return got;
}

bool ScreenHas(const wchar_t* text)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(Out, &info);
    static wchar_t row[1024];
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y)
        if (ReadRow(info, y, row) > 0 && wcsstr(row, text) != nullptr)
            return true;
    return false;
}

void Fail(const char* what)
{
    fprintf(Results, "fail %s\n", what);
    Failed = true;
}

void WaitForText(const wchar_t* text)
{
    const ULONGLONG start = GetTickCount64();
    while (!ScreenHas(text)) {
        if (Exited()) {
            Fail("exited-before-text");
            return;
        }
        if (GetTickCount64() - start > StepTimeoutMs) {
            Fail("text-not-shown");
            return;
        }
        Sleep(10);
    }
}

INPUT_RECORD KeyRecord(bool down, WORD vk, WORD scan, wchar_t ch, DWORD state, WORD repeat)
{
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeat;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.wVirtualScanCode = scan;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}

// PLYN writes its prompt, discards type-ahead and then reads. A key-up
// record, which PLYN ignores, is gone once PLYN has passed a discard (or
// read it); see FlushesBeforeARead for how many to wait out.
void Settle()
{
    const INPUT_RECORD probe = KeyRecord(false, VK_SHIFT, 0x2A, 0, 0, 1);
    DWORD done = 0;
    WriteConsoleInputW(In, &probe, 1, &done);
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD pending = 0;
        GetNumberOfConsoleInputEvents(In, &pending);
        if (pending == 0)
            return;
        if (Exited()) {
            FlushConsoleInputBuffer(In);
            return;
        }
        if (GetTickCount64() - start > StepTimeoutMs) {
            Fail("key-not-read");
            return;
        }
        Sleep(1);
    }
}

// PLYN may flush the input more than once before it reads again: twice at
// a pause, and again at each read an extended key's held scan code answers
// at once (a pause, the question, the prompt's next round). A probe is gone
// at each flush and at each read, so after this many settled probes in a
// row PLYN has passed every flush and waits in its read.
constexpr int FlushesBeforeARead = 6;

void WriteKey(const char* args, bool settle)
{
    unsigned vk = 0, scan = 0, ch = 0, state = 0, repeat = 1;
    sscanf(args, "%x %x %x %x %u", &vk, &scan, &ch, &state, &repeat);
    for (int i = 0; settle && i < FlushesBeforeARead && !Failed && !Exited(); ++i)
        Settle();
    const INPUT_RECORD recs[2] = {
        KeyRecord(true, static_cast<WORD>(vk), static_cast<WORD>(scan), static_cast<wchar_t>(ch),
                  state, static_cast<WORD>(repeat)),
        KeyRecord(false, static_cast<WORD>(vk), static_cast<WORD>(scan), static_cast<wchar_t>(ch),
                  state, 1),
    };
    DWORD done = 0;
    WriteConsoleInputW(In, recs, 2, &done);
}

// Records as given, each "down vk scan char state", written at once: a
// keystroke a console sends in more than one record, or only at the release.
void WriteRecords(const char* args)
{
    INPUT_RECORD recs[16];
    DWORD n = 0;
    unsigned down = 0, vk = 0, scan = 0, ch = 0, state = 0;
    int used = 0;
    while (n < 16 && sscanf(args, "%x %x %x %x %x%n", &down, &vk, &scan, &ch, &state, &used) == 5) {
        recs[n++] = KeyRecord(down != 0, static_cast<WORD>(vk), static_cast<WORD>(scan),
                              static_cast<wchar_t>(ch), state, 1);
        args += used;
    }
    for (int i = 0; i < FlushesBeforeARead && !Failed && !Exited(); ++i)
        Settle();
    DWORD done = 0;
    WriteConsoleInputW(In, recs, n, &done);
}

// A key release, a modifier alone, focus, menu, mouse and window size: no
// keystroke among them. Waits until PLYN has read them all.
void WriteNoise()
{
    INPUT_RECORD recs[7] = {
        KeyRecord(false, 'A', 0x1E, 'a', 0, 1),
        KeyRecord(true, VK_SHIFT, 0x2A, 0, SHIFT_PRESSED, 1),
        KeyRecord(false, VK_SHIFT, 0x2A, 0, 0, 1),
    };
    recs[3].EventType = FOCUS_EVENT;
    recs[3].Event.FocusEvent.bSetFocus = TRUE;
    recs[4].EventType = MENU_EVENT;
    recs[5].EventType = MOUSE_EVENT;
    recs[5].Event.MouseEvent.dwMousePosition = COORD{5, 5};
    recs[5].Event.MouseEvent.dwEventFlags = MOUSE_MOVED;
    recs[6].EventType = WINDOW_BUFFER_SIZE_EVENT;
    recs[6].Event.WindowBufferSizeEvent.dwSize = COORD{80, 25};
    DWORD done = 0;
    WriteConsoleInputW(In, recs, 7, &done);
    if (done != 7) {
        Fail("noise-not-written");
        return;
    }
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        DWORD pending = 0;
        GetNumberOfConsoleInputEvents(In, &pending);
        if (pending == 0 || Exited())
            return;
        if (GetTickCount64() - start > StepTimeoutMs) {
            Fail("noise-not-read");
            return;
        }
        Sleep(1);
    }
}

// Sets (or, with on false, removes) the case's variables in this process,
// whose environment the child inherits.
void SetCaseEnvironment(bool on)
{
    for (DWORD i = 0; i < Current.EnvCount; ++i) {
        static wchar_t name[512];
        wcscpy(name, Current.Env[i]);
        wchar_t* eq = wcschr(name, L'=');
        if (eq == nullptr)
            continue;
        *eq = 0;
        SetEnvironmentVariableW(name, on ? eq + 1 : nullptr);
    }
}

void Start()
{
    STARTUPINFOW si{};
    si.cb = sizeof si;
    DWORD flags = Current.SameGroup ? 0 : CREATE_NEW_PROCESS_GROUP;
    if (Current.Detach) {
        flags |= DETACHED_PROCESS;
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        CreatePipe(&StdoutRead, &StdoutWrite, &sa, 1 << 20);
        SetHandleInformation(StdoutRead, HANDLE_FLAG_INHERIT, 0);
        if (Current.FromFile) {
            StdinFile = CreateFileW(L"keys.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &sa, CREATE_ALWAYS, 0, nullptr);
            DWORD done = 0;
            WriteFile(StdinFile, Current.Data, Current.DataLen, &done, nullptr);
            SetFilePointer(StdinFile, 0, nullptr, FILE_BEGIN);
            si.hStdInput = StdinFile;
        } else {
            CreatePipe(&StdinRead, &StdinWrite, &sa, 1 << 16);
            SetHandleInformation(StdinWrite, HANDLE_FLAG_INHERIT, 0);
            DWORD done = 0;
            WriteFile(StdinWrite, Current.Data, Current.DataLen, &done, nullptr);
            CloseHandle(StdinWrite);
            si.hStdInput = StdinRead;
        }
        si.hStdOutput = StdoutWrite;
        si.hStdError = StdoutWrite;
        si.dwFlags = STARTF_USESTDHANDLES;
    }
    GetConsoleMode(In, &ModesBefore[0]);
    GetConsoleMode(Out, &ModesBefore[1]);
    SetCaseEnvironment(true);
    // Under wine a start now and then fails for no reason of the case's.
    for (int tries = 0; tries < 3 && !Running; ++tries) {
        if (tries > 0)
            Sleep(200);
        Running = CreateProcessW(nullptr, Current.Cmd, nullptr, nullptr, Current.Detach, flags, nullptr,
                                 Current.Dir[0] ? Current.Dir : nullptr, &si, &Proc) != 0;
    }
    SetCaseEnvironment(false);
    if (!Running) {
        static char what[64];
        snprintf(what, sizeof what, "not-started-%lu", GetLastError());
        Fail(what);
    }
    if (Current.Detach)
        CloseHandle(StdoutWrite);
}

void ReportScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(Out, &info);
    static wchar_t row[1024];
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
        const DWORD got = ReadRow(info, y, row);
        fprintf(Results, "row ");
        PutWideHex(row, got);
        fprintf(Results, "\n");
    }
    fprintf(Results, "cursor %d %d\n", info.dwCursorPosition.Y - info.srWindow.Top,
            info.dwCursorPosition.X);
    fprintf(Results, "size %d %d\n", info.srWindow.Right - info.srWindow.Left + 1,
            info.srWindow.Bottom - info.srWindow.Top + 1);
}

void ReportShot()
{
    for (int i = 0; i < FlushesBeforeARead && !Failed && !Exited(); ++i)
        Settle();
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(Out, &info);
    DWORD width = static_cast<DWORD>(info.srWindow.Right - info.srWindow.Left + 1);
    if (width > 1024)
        width = 1024;
    static wchar_t chars[1024];
    static WORD attrs[1024];
    static unsigned char low[1024];
    for (SHORT y = info.srWindow.Top; y <= info.srWindow.Bottom; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(Out, chars, width, COORD{info.srWindow.Left, y}, &got);
        ReadConsoleOutputAttribute(Out, attrs, width, COORD{info.srWindow.Left, y}, &got);
        for (DWORD i = 0; i < width; ++i)
            low[i] = static_cast<unsigned char>(attrs[i]);
        fprintf(Results, "cells ");
        PutWideHex(chars, width);
        fprintf(Results, " ");
        PutHex(low, width);
        fprintf(Results, "\n");
    }
    fprintf(Results, "shotcursor %d %d\n", info.dwCursorPosition.Y - info.srWindow.Top,
            info.dwCursorPosition.X - info.srWindow.Left);
}

void ReportPipe(const char* what, HANDLE h)
{
    fprintf(Results, "%s ", what);
    static unsigned char buf[1 << 16];
    for (;;) {
        DWORD avail = 0;
        if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) || avail == 0)
            break;
        DWORD got = 0;
        if (!ReadFile(h, buf, avail < sizeof buf ? avail : sizeof buf, &got, nullptr) || got == 0)
            break;
        PutHex(buf, got);
    }
    fprintf(Results, "\n");
}

void Finish()
{
    if (Running) {
        if (WaitForSingleObject(Proc.hProcess, Failed ? 0 : StepTimeoutMs) != WAIT_OBJECT_0) {
            fprintf(Results, "fail hang\n");
            TerminateProcess(Proc.hProcess, 255);
            WaitForSingleObject(Proc.hProcess, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(Proc.hProcess, &code);
        fprintf(Results, "exit %lu\n", code);
        CloseHandle(Proc.hProcess);
        CloseHandle(Proc.hThread);
    }
    Running = false;
    DWORD in = 0, out = 0;
    GetConsoleMode(In, &in);
    GetConsoleMode(Out, &out);
    fprintf(Results, "modes %lx %lx %lx %lx\n", ModesBefore[0], ModesBefore[1], in, out);
    ReportScreen();
    if (Current.Detach) {
        ReportPipe("stdout", StdoutRead);
        CloseHandle(StdoutRead);
        if (Current.FromFile) {
            const DWORD at = SetFilePointer(StdinFile, 0, nullptr, FILE_CURRENT);
            fprintf(Results, "left ");
            if (at <= Current.DataLen)
                PutHex(Current.Data + at, Current.DataLen - at);
            fprintf(Results, "\n");
            CloseHandle(StdinFile);
        } else {
            ReportPipe("left", StdinRead);
            CloseHandle(StdinRead);
        }
    }
    fprintf(Results, "end\n");
    fflush(Results);
    // The console as the next case expects it.
    SetConsoleMode(In, ModesBefore[0]);
    SetConsoleMode(Out, ModesBefore[1]);
}

// Bytes typed at the terminal wine's console runs on: the test script
// writes them into the pseudo-terminal when asked by type.req, and removes
// the request once they are written.
void TypeAtTerminal(const char* hex)
{
    FILE* f = fopen("type.req", "w");
    if (f == nullptr) {
        Fail("type-request");
        return;
    }
    fputs(hex, f);
    fclose(f);
    const ULONGLONG start = GetTickCount64();
    while (GetFileAttributesW(L"type.req") != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() - start > StepTimeoutMs) {
            Fail("not-typed");
            return;
        }
        Sleep(10);
    }
}

BOOL WINAPI IgnoreControl(DWORD)
{
    return TRUE;
}

} // namespace

int main()
{
    In = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
    Out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // A handler of its own, not SetConsoleCtrlHandler(NULL): children would
    // inherit that as "ignore Ctrl-C".
    SetConsoleCtrlHandler(IgnoreControl, TRUE);
    FILE* cases = fopen("cases.txt", "r");
    Results = fopen("results.txt", "w");
    if (cases == nullptr || Results == nullptr || In == INVALID_HANDLE_VALUE)
        return 2;
    DWORD baseOut = 0, baseIn = 0;
    GetConsoleMode(Out, &baseOut);
    GetConsoleMode(In, &baseIn);
    static char line[140000];
    while (fgets(line, sizeof line, cases) != nullptr) {
        char* arg = strchr(line, ' ');
        arg = arg ? arg + 1 : line + strlen(line);
        if (strncmp(line, "case ", 5) == 0) {
            memset(&Current, 0, sizeof Current);
            Failed = false;
            sscanf(arg, "%127s", Current.Name);
            fprintf(Results, "case %s\n", Current.Name);
            SetConsoleMode(Out, baseOut);
            SetConsoleMode(In, baseIn);
            ClearScreen();
        } else if (strncmp(line, "cmd ", 4) == 0) {
            WideFromHex(arg, Current.Cmd, sizeof Current.Cmd / sizeof Current.Cmd[0]);
        } else if (strncmp(line, "dir ", 4) == 0) {
            WideFromHex(arg, Current.Dir, sizeof Current.Dir / sizeof Current.Dir[0]);
        } else if (strncmp(line, "env ", 4) == 0) {
            if (Current.EnvCount < 8)
                WideFromHex(arg, Current.Env[Current.EnvCount++], 512);
        } else if (strncmp(line, "detach ", 7) == 0) {
            Current.Detach = true;
            Current.FromFile = strncmp(arg, "file", 4) == 0;
            const char* hex = strchr(arg, ' ');
            Current.DataLen = hex ? FromHex(hex + 1, Current.Data, sizeof Current.Data) : 0;
        } else if (strncmp(line, "same_group", 10) == 0) {
            Current.SameGroup = true;
        } else if (strncmp(line, "vt", 2) == 0) {
            SetConsoleMode(Out, baseOut | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        } else if (strncmp(line, "sleep ", 6) == 0) {
            Sleep(static_cast<DWORD>(strtoul(arg, nullptr, 10)));
        } else if (strncmp(line, "ahead ", 6) == 0) {
            // Kept as a record even when it is Ctrl-C, which the console
            // would otherwise turn into an event for nobody.
            SetConsoleMode(In, baseIn & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT));
            WriteKey(arg, false);
        } else if (strncmp(line, "start", 5) == 0) {
            Start();
        } else if (Failed) {
            if (strncmp(line, "end", 3) == 0)
                Finish();
        } else if (strncmp(line, "wait ", 5) == 0) {
            static wchar_t text[1024];
            WideFromHex(arg, text, 1024);
            WaitForText(text);
        } else if (strncmp(line, "key ", 4) == 0) {
            WriteKey(arg, true);
        } else if (strncmp(line, "keynow ", 7) == 0) {
            WriteKey(arg, false);
        } else if (strncmp(line, "records ", 8) == 0) {
            WriteRecords(arg);
        } else if (strncmp(line, "type ", 5) == 0) {
            Settle();
            TypeAtTerminal(arg);
        } else if (strncmp(line, "shot", 4) == 0) {
            ReportShot();
        } else if (strncmp(line, "noise", 5) == 0) {
            WriteNoise();
        } else if (strncmp(line, "ctrl_c", 6) == 0) {
            Settle();
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        } else if (strncmp(line, "ctrl_break", 10) == 0) {
            Settle();
            GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, Proc.dwProcessId);
            // wine's console does not deliver the event: the key's own record.
            WriteKey("3 46 0 108", false);
        } else if (strncmp(line, "end", 3) == 0) {
            Finish();
        }
    }
    fclose(Results);
    return 0;
}
