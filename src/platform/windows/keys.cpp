// ReadKey and FlushKeyboard: console key records, a Ctrl-C or Ctrl-Break
// from the control handler, or without a console bytes from standard input
// through the same decoder as on POSIX without a terminal.
#include "platform/platform.h"
#include "platform/posix/key_decoder.h"
#include "platform/windows/key_records.h"
#include "platform/windows/key_stream.h"
#include "platform/windows/windows_start.h"

namespace {

constexpr uint32_t EscapeWaitMs = 50;
constexpr uint32_t KeyWindow = 2 * MaxKeySequence;

int HeldScan = -1;
// A record of several presses (wRepeatCount) gives the key that often.
int RepeatCode;
uint8_t RepeatScan;
uint32_t RepeatLeft;
bool InSequence;

int Deliver(int code, uint8_t scan)
{
    if (code == 0)
        HeldScan = scan;
    return code;
}

// The next key record that is a keystroke; 3 for a Ctrl-C or Ctrl-Break
// event.
int NextConsoleKey(uint8_t& scan)
{
    for (;;) {
        ResetEvent(Console.BreakEvent);
        if (InterlockedExchange(&Console.PendingBreak, 0) != 0)
            return 3;
        const HANDLE waits[2] = {Console.KeyIn, Console.BreakEvent};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0 + 1)
            continue;
        if (w != WAIT_OBJECT_0)
            ExitWith(99);
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(Console.KeyIn, &pending))
            ExitWith(99);
        if (pending == 0)
            continue;
        INPUT_RECORD rec;
        DWORD got = 0;
        if (!ReadConsoleInputW(Console.KeyIn, &rec, 1, &got))
            ExitWith(99);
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

int NextStreamKey(uint8_t& scan)
{
    for (;;) {
        if (HeldKeyCount() == 0)
            ReadMoreKeyBytes(INFINITE);
        const uint32_t held = HeldKeyCount();
        const uint32_t n = held < KeyWindow ? held : KeyWindow;
        DecodedKey d = DecodeKey(HeldKeyBytes(), n, n == KeyWindow, InSequence);
        if (d.Consumed == 0) {
            if (ReadMoreKeyBytes(EscapeWaitMs))
                continue;
            d = DecodeKey(HeldKeyBytes(), HeldKeyCount(), true, InSequence);
        }
        InSequence = d.InSequence;
        UseKeyBytes(d.Consumed);
        if (d.Code < 0)
            continue;
        scan = d.Scan;
        return d.Code;
    }
}

} // namespace

uint8_t ReadKey()
{
    if (HeldScan >= 0) {
        const uint8_t scan = static_cast<uint8_t>(HeldScan);
        HeldScan = -1;
        return scan;
    }
    FlushOutput();
    if (RepeatLeft > 0) {
        --RepeatLeft;
        return static_cast<uint8_t>(Deliver(RepeatCode, RepeatScan));
    }
    uint8_t scan = 0;
    const int code = Console.KeysFromConsole ? NextConsoleKey(scan) : NextStreamKey(scan);
    return static_cast<uint8_t>(Deliver(code, scan));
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
