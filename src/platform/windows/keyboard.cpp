// ReadKey and FlushKeyboard. With a console a key travels down this file:
// the wait for a record (the timeout's clock, the break event), the record
// read, the record as keystrokes (key_records.cpp), the presses one
// record stands for, the held scan code; then the flushes. Without a
// console, bytes from standard input go through the same decoder as on
// POSIX without a terminal.
#include "platform/platform.h"
#include "platform/common/byte_keys.h"
#include "platform/common/held_scan.h"
#include "platform/common/key_timeout.h"
#include "platform/windows/key_records.h"
#include "platform/windows/layer.h"

namespace {

HeldScan Held;
KeyRecordReader Records;
// The keystroke of the last record and how many of its presses are left.
RecordKeys Repeat;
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

enum class Waited : uint8_t { Record, Break, Timeout };

// Waits, at most until the wait begun at start runs out, for a record in
// the console's input or a Ctrl-C or Ctrl-Break event.
Waited WaitForRecord(ULONGLONG start)
{
    for (;;) {
        ResetEvent(Console.BreakEvent);
        if (InterlockedExchange(&Console.PendingBreak, 0) != 0)
            return Waited::Break;
        const HANDLE waits[2] = {Console.KeyIn, Console.BreakEvent};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, KeyWaitLeft(start));
        if (w == WAIT_TIMEOUT)
            return Waited::Timeout;
        if (w == WAIT_OBJECT_0 + 1)
            continue;
        if (w != WAIT_OBJECT_0)
            ExitWith(ExitError);
        DWORD pending = 0;
        if (!GetNumberOfConsoleInputEvents(Console.KeyIn, &pending))
            ExitWith(ExitError);
        if (pending != 0)
            return Waited::Record;
    }
}

// The record rule names the console's values itself; these are they.
static_assert(Rec::RightAlt == RIGHT_ALT_PRESSED && Rec::LeftAlt == LEFT_ALT_PRESSED &&
              Rec::RightCtrl == RIGHT_CTRL_PRESSED && Rec::LeftCtrl == LEFT_CTRL_PRESSED &&
              Rec::Shift == SHIFT_PRESSED && Rec::Enhanced == ENHANCED_KEY);
static_assert(Rec::VkCancel == VK_CANCEL && Rec::VkBack == VK_BACK && Rec::VkTab == VK_TAB &&
              Rec::VkClear == VK_CLEAR && Rec::VkReturn == VK_RETURN &&
              Rec::VkShift == VK_SHIFT && Rec::VkControl == VK_CONTROL &&
              Rec::VkMenu == VK_MENU && Rec::VkCapital == VK_CAPITAL &&
              Rec::VkEscape == VK_ESCAPE && Rec::VkPrior == VK_PRIOR && Rec::VkNext == VK_NEXT &&
              Rec::VkEnd == VK_END && Rec::VkHome == VK_HOME && Rec::VkLeft == VK_LEFT &&
              Rec::VkUp == VK_UP && Rec::VkRight == VK_RIGHT && Rec::VkDown == VK_DOWN &&
              Rec::VkInsert == VK_INSERT && Rec::VkDelete == VK_DELETE &&
              Rec::VkLWin == VK_LWIN && Rec::VkRWin == VK_RWIN &&
              Rec::VkMultiply == VK_MULTIPLY && Rec::VkAdd == VK_ADD &&
              Rec::VkSubtract == VK_SUBTRACT && Rec::VkDivide == VK_DIVIDE &&
              Rec::VkF1 == VK_F1 && Rec::VkF12 == VK_F12 && Rec::VkNumLock == VK_NUMLOCK &&
              Rec::VkScroll == VK_SCROLL && Rec::VkLShift == VK_LSHIFT &&
              Rec::VkRShift == VK_RSHIFT && Rec::VkLControl == VK_LCONTROL &&
              Rec::VkRControl == VK_RCONTROL && Rec::VkLMenu == VK_LMENU &&
              Rec::VkRMenu == VK_RMENU && Rec::VkOemPlus == VK_OEM_PLUS &&
              Rec::VkOemMinus == VK_OEM_MINUS);

// Reads the record that waits; false for one that is no key event (focus,
// menu, mouse, window size).
bool ReadKeyRecord(KeyRecord& k)
{
    INPUT_RECORD rec;
    DWORD got = 0;
    if (!ReadConsoleInputW(Console.KeyIn, &rec, 1, &got))
        ExitWith(ExitError);
    if (got == 0 || rec.EventType != KEY_EVENT)
        return false;
    const KEY_EVENT_RECORD& e = rec.Event.KeyEvent;
    k.Down = e.bKeyDown != 0;
    k.Repeat = e.wRepeatCount;
    k.VirtualKey = e.wVirtualKeyCode;
    k.HardwareScan = e.wVirtualScanCode;
    k.Char = e.uChar.UnicodeChar;
    k.State = e.dwControlKeyState;
    return true;
}

// The next keystroke; 3 for a Ctrl-C or Ctrl-Break event; the timeout's
// key when the wait runs out. The clock runs per key: records that give no
// keystroke (releases, focus, mouse) do not restart it.
RecordKeys WaitForKeystroke()
{
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        switch (WaitForRecord(start)) {
        case Waited::Break:
            return RecordKeys{3, 0, 1};
        case Waited::Timeout:
            return RecordKeys{KeyTimeoutKey(), 0, 1};
        case Waited::Record:
            break;
        }
        KeyRecord k;
        if (!ReadKeyRecord(k))
            continue;
        const RecordKeys keys = Records.Keys(k);
        if (keys.Times > 0)
            return keys;
    }
}

// A record of several presses gives its key that often before the next
// record is read.
Char NextConsoleKey(uint8_t& scan)
{
    if (Repeat.Times == 0)
        Repeat = WaitForKeystroke();
    --Repeat.Times;
    scan = Repeat.Scan;
    return Repeat.Code;
}

// The next key of the bytes on standard input; its clock starts here.
Char NextStreamKey(uint8_t& scan)
{
    const int32_t timeoutMs = KeyTimeoutMs();
    KeyStream in{timeoutMs < 0 ? 0 : GetTickCount64() + static_cast<ULONGLONG>(timeoutMs)};
    const DecodedKey d = NextByteKey(in, InSequence);
    scan = d.Scan;
    return static_cast<Char>(d.Code);
}

} // namespace

Char ReadKey()
{
    Char held = 0;
    if (Held.Take(held))
        return held;
    FlushOutput();
    uint8_t scan = 0;
    const Char code = Console.KeysFromConsole ? NextConsoleKey(scan) : NextStreamKey(scan);
    return Held.Pass(code, scan);
}

void FlushKeyboard()
{
    // Scripted answers on a pipe or in a file are never thrown away.
    if (!Console.KeysFromConsole)
        return;
    FlushConsoleInputBuffer(Console.KeyIn);
    InterlockedExchange(&Console.PendingBreak, 0);
    Repeat.Times = 0;
    Records = KeyRecordReader{};
}

void StartTimeout()
{
    // Each character may take two units.
    constexpr DWORD Room = 2 * KeyTimeoutMaxLength + 1;
    wchar_t v[Room];
    const DWORD len = GetEnvironmentVariableW(L"PLYN_TIMEOUT", v, Room);
    // Too long a value gives the room it needs, more than there is.
    Char chars[KeyTimeoutMaxLength];
    StartKeyTimeout(chars, len >= Room ? -1
                                       : KeyTimeoutCharsOfUtf16(reinterpret_cast<const uint16_t*>(v),
                                                                len, chars));
}
