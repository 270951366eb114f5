// Key bytes from standard input without a console. Bytes after the last key
// used belong to the next program on the same input: a pipe is looked at
// with PeekNamedPipe and only the used bytes are read out of it; a file is
// read a block at a time and its offset moved back to the last key used on
// the way out; anything else is read a byte at a time, by a thread, so the
// waits keep their clocks.
#include "platform/windows/layer.h"

#include "platform/common/byte_keys.h"
#include "platform/platform.h"

namespace {

enum class Source : uint8_t { Unknown, Pipe, File, Bytes };

Source From = Source::Unknown;
uint8_t Buf[256];
uint32_t Len;
// Pipe: how many of the held bytes have already been read out of it; the
// rest are still at its front.
uint32_t Taken;
// File: bytes read past the last one used.
volatile LONG Unread;

Source FindSource()
{
    const HANDLE in = Console.KeyIn;
    switch (GetFileType(in)) {
    case FILE_TYPE_PIPE: {
        DWORD avail = 0;
        return PeekNamedPipe(in, nullptr, 0, nullptr, &avail, nullptr) ? Source::Pipe
                                                                         : Source::Bytes;
    }
    case FILE_TYPE_DISK: {
        LARGE_INTEGER here{};
        return SetFilePointerEx(in, LARGE_INTEGER{}, &here, FILE_CURRENT) ? Source::File
                                                                           : Source::Bytes;
    }
    default:
        return Source::Bytes;
    }
}

// What is left until deadline (0: never) for a wait.
DWORD LeftMs(ULONGLONG deadline)
{
    if (deadline == 0)
        return INFINITE;
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
}

// One read; 0 at the end of input or on a failure.
uint32_t ReadSome(uint8_t* to, uint32_t n)
{
    DWORD got = 0;
    if (!ReadFile(Console.KeyIn, to, n, &got, nullptr))
        return 0;
    return got;
}

[[noreturn]] void EndOfInput()
{
    ExitNow(ExitError);
}

// ---- A pipe PeekNamedPipe can look into

// New bytes at the pipe's front beyond those held; -1 when it has ended.
int PeekPipe()
{
    DWORD got = 0;
    DWORD avail = 0;
    if (!PeekNamedPipe(Console.KeyIn, Buf + Taken, sizeof Buf - Taken, &got, &avail, nullptr))
        return -1;
    const uint32_t known = Len - Taken;
    if (got <= known)
        return 0;
    Len = Taken + got;
    return 1;
}

bool MoreFromPipe(ULONGLONG deadline)
{
    for (;;) {
        const int news = PeekPipe();
        if (news > 0)
            return true;
        if (news < 0) {
            if (Len == 0)
                EndOfInput();
            return false;
        }
        if (Len == 0 && deadline == 0) {
            // Nothing held: the next byte is the start of the next key, so
            // it may be taken out; the read waits without polling.
            if (ReadSome(Buf, 1) == 0)
                EndOfInput();
            Len = 1;
            Taken = 1;
            return true;
        }
        if (LeftMs(deadline) == 0)
            return false;
        Sleep(5);
    }
}

// ---- A file

bool MoreFromFile()
{
    const uint32_t got = ReadSome(Buf + Len, sizeof Buf - Len);
    if (got == 0) {
        if (Len == 0)
            EndOfInput();
        return false;
    }
    Len += got;
    InterlockedExchangeAdd(&Unread, static_cast<LONG>(got));
    return true;
}

// ---- Anything else: a byte at a time, by a reader thread
//
// The idea: ReadFile on a pipe PeekNamedPipe cannot look into (a socket, a
// character device, any POSIX pipe under wine) waits for as long as the
// input gives nothing, and no timeout cuts it short. So a thread does the
// read, one byte at a time and only when asked, and the waits wait for it
// with their clocks. A byte asked for is the next one the keys need: a
// wait that runs out leaves the read under way, and its byte is the first
// of the next wait. Only when PLYN ends with a read under way may a byte
// that comes in that moment be taken and lost to the next reader.

HANDLE Wanted;   // set by a wait: read one byte
HANDLE Arrived;  // set by the thread: ByteRead or the end
uint8_t ByteRead;
bool ReadEnded;
bool Asked;  // a read is under way

DWORD WINAPI ReadBytes(void*)
{
    for (;;) {
        WaitForSingleObject(Wanted, INFINITE);
        ReadEnded = ReadSome(&ByteRead, 1) == 0;
        SetEvent(Arrived);
    }
}

bool MoreByBytes(ULONGLONG deadline)
{
    if (Wanted == nullptr) {
        Wanted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        Arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (Wanted == nullptr || Arrived == nullptr ||
            CreateThread(nullptr, 0, ReadBytes, nullptr, 0, nullptr) == nullptr)
            ExitWith(ExitError);
    }
    if (!Asked) {
        Asked = true;
        SetEvent(Wanted);
    }
    const DWORD w = WaitForSingleObject(Arrived, LeftMs(deadline));
    if (w == WAIT_TIMEOUT)
        return false;
    if (w != WAIT_OBJECT_0)
        ExitWith(ExitError);
    Asked = false;
    if (ReadEnded) {
        if (Len == 0)
            EndOfInput();
        return false;
    }
    Buf[Len++] = ByteRead;
    return true;
}

} // namespace

const uint8_t* KeyStream::Held()
{
    return Buf;
}

uint32_t KeyStream::HeldCount()
{
    return Len;
}

bool KeyStream::Wait(int32_t ms)
{
    if (From == Source::Unknown)
        From = FindSource();
    if (Len == sizeof Buf)
        return false;
    const ULONGLONG deadline = ms == WaitForKey ? Deadline : GetTickCount64() + static_cast<ULONGLONG>(ms);
    switch (From) {
    case Source::Pipe:
        return MoreFromPipe(deadline);
    case Source::File:
        return MoreFromFile();
    default:
        return MoreByBytes(deadline);
    }
}

bool KeyStream::TakeReady()
{
    if (Len == sizeof Buf)
        return false;
    // The reader thread reads only when a wait asks it to.
    switch (From) {
    case Source::Pipe:
        return PeekPipe() > 0;
    case Source::File:
        return MoreFromFile();
    default:
        return false;
    }
}

void KeyStream::Use(uint32_t n)
{
    if (n > Len)
        n = Len;
    if (From == Source::Pipe) {
        const uint32_t gone = n < Taken ? n : Taken;
        Taken -= gone;
        uint8_t sink[sizeof Buf];
        uint32_t rest = n - gone;
        while (rest > 0) {
            const uint32_t got = ReadSome(sink, rest);
            if (got == 0)
                break;
            rest -= got;
        }
    } else if (From == Source::File) {
        InterlockedExchangeAdd(&Unread, -static_cast<LONG>(n));
    }
    for (uint32_t i = n; i < Len; ++i)
        Buf[i - n] = Buf[i];
    Len -= n;
}

void KeyboardLeaveUnused()
{
    const LONG unread = InterlockedExchange(&Unread, 0);
    if (From == Source::File && unread > 0) {
        LARGE_INTEGER back{};
        back.QuadPart = -static_cast<LONGLONG>(unread);
        SetFilePointerEx(Console.KeyIn, back, nullptr, FILE_CURRENT);
    }
}
