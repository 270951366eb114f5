// ReadKey and FlushKeyboard: console key records, a Ctrl-C or Ctrl-Break
// from the control handler, or without a console bytes from standard input
// through the same decoder as on POSIX without a terminal.
#include "platform/platform.h"
#include "platform/common/byte_keys.h"
#include "platform/common/held_scan.h"
#include "platform/common/key_timeout.h"
#include "platform/windows/key_records.h"
#include "platform/windows/key_stream.h"
#include "platform/windows/windows_start.h"

namespace {

HeldScan Held;
// A record of several presses (wRepeatCount) gives the key that often.
int RepeatCode;
uint8_t RepeatScan;
uint32_t RepeatLeft;
bool InSequence;

// What is left of the wait for a key begun at start: INFINITE without the
// unattended timeout.
DWORD KeyWaitLeft(ULONGLONG start)
{
    const int32_t timeoutMs = KeyTimeoutMs();
    if (timeoutMs < 0)
        return INFINITE;
    const ULONGLONG wait = static_cast<ULONGLONG>(timeoutMs);
    const ULONGLONG spent = GetTickCount64() - start;
    return spent >= wait ? 0 : static_cast<DWORD>(wait - spent);
}

// The next key record that is a keystroke; 3 for a Ctrl-C or Ctrl-Break
// event; the timeout's key when the wait runs out. Records that are no
// keystroke (releases, focus) do not restart the wait.
int NextConsoleKey(uint8_t& scan)
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        ResetEvent(Console.BreakEvent);
        if (InterlockedExchange(&Console.PendingBreak, 0) != 0)
            return 3;
        const HANDLE waits[2] = {Console.KeyIn, Console.BreakEvent};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, KeyWaitLeft(start));
        if (w == WAIT_TIMEOUT)
            return KeyTimeoutKey();
        if (w == WAIT_OBJECT_0 + 1)
            continue;
        if (w != WAIT_OBJECT_0)
            ExitWith(ExitError);
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(Console.KeyIn, &pending))
            ExitWith(ExitError);
        if (pending == 0)
            continue;
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputW(Console.KeyIn, &rec, 1, &got))
            ExitWith(ExitError);
        if (got == 0 || rec.EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
        const int code = KeyFromRecord(k, scan);
        if (code < 0)
            continue;
        if (k.wRepeatCount > 1) {
            RepeatCode = code;
            RepeatScan = scan;
            RepeatLeft = k.wRepeatCount - 1u;
        }
        return code;
    }
}

// The next key of the bytes on standard input; its clock starts here.
int NextStreamKey(uint8_t& scan)
{
    const int32_t timeoutMs = KeyTimeoutMs();
    KeyStream in{timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeoutMs)};
    const DecodedKey d = NextByteKey(in, InSequence);
    scan = d.Scan;
    return d.Code;
}

} // namespace

uint8_t ReadKey()
{
    uint8_t held = 0;
    if (Held.Take(held))
        return held;
    FlushOutput();
    if (RepeatLeft > 0) {
        --RepeatLeft;
        return Held.Pass(static_cast<uint8_t>(RepeatCode), RepeatScan);
    }
    uint8_t scan = 0;
    const int code = Console.KeysFromConsole ? NextConsoleKey(scan) : NextStreamKey(scan);
    return Held.Pass(static_cast<uint8_t>(code), scan);
}

void FlushKeyboard()
{
    // Scripted answers on a pipe or in a file are never thrown away.
    if (!Console.KeysFromConsole)
        return;
    FlushConsoleInputBuffer(Console.KeyIn);
    InterlockedExchange(&Console.PendingBreak, 0);
    RepeatLeft = 0;
}

void StartTimeout()
{
    wchar_t v[KeyTimeoutMaxLength + 1];
    const DWORD len = GetEnvironmentVariableW(L"PLYN_TIMEOUT", v, KeyTimeoutMaxLength + 1);
    // Too long a value gives the room it needs, more than there is.
    uint8_t codes[KeyTimeoutMaxLength];
    StartKeyTimeout(codes, KeyTimeoutCodesOfUtf16(reinterpret_cast<const uint16_t*>(v), len, codes));
}
