// Key bytes from standard input without a console. Bytes after the last key
// used belong to the next program on the same input: a pipe is looked at
// with PeekNamedPipe and only the used bytes are read out of it; a file is
// read a block at a time and its offset moved back to the last key used on
// the way out; anything else is read a byte at a time.
#include "platform/windows/key_stream.h"

#include "platform/platform.h"
#include "platform/windows/windows_start.h"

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

bool MoreFromPipe(uint32_t timeoutMs)
{
    ULONGLONG start = GetTickCount64();
    for (;;) {
        const int news = PeekPipe();
        if (news > 0)
            return true;
        if (news < 0) {
            if (Len == 0)
                EndOfInput();
            return false;
        }
        if (Len == 0 && timeoutMs == INFINITE) {
            // Nothing held: the next byte is the start of the next key, so
            // it may be taken out; the read waits without polling.
            if (ReadSome(Buf, 1) == 0)
                EndOfInput();
            Len = 1;
            Taken = 1;
            return true;
        }
        if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs)
            return false;
        Sleep(5);
    }
}

} // namespace

const uint8_t* HeldKeyBytes()
{
    return Buf;
}

uint32_t HeldKeyCount()
{
    return Len;
}

bool ReadMoreKeyBytes(uint32_t timeoutMs)
{
    if (From == Source::Unknown)
        From = FindSource();
    if (Len == sizeof Buf)
        return false;
    switch (From) {
    case Source::Pipe:
        return MoreFromPipe(timeoutMs);
    case Source::File: {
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
    default:
        // A byte at a time, so nothing beyond the keys used is taken; the
        // wait for the rest of a sequence is not kept short here.
        if (timeoutMs != INFINITE && Len > 0)
            return false;
        if (ReadSome(Buf + Len, 1) == 0) {
            if (Len == 0)
                EndOfInput();
            return false;
        }
        ++Len;
        return true;
    }
}

void UseKeyBytes(uint32_t n)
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
