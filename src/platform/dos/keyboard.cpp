// The keyboard through the BIOS keyboard service, with the break keys'
// mark from the INT 1Bh hook.
#include "platform/common/held_scan.h"
#include "platform/common/key_timeout.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

extern "C" volatile uint8_t BreakFlag;

namespace {

HeldScan Held;

uint16_t KeyboardRead()
{
    uint16_t ax = 0x1000;
    asm volatile("int $0x16" : "+a"(ax) : : "cc");
    return ax;
}

// The next keystroke without removing it; false when none waits.
bool KeyboardPeek(uint16_t& key)
{
    bool none;
    uint16_t ax = 0x1100;
    asm volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "cc");
    key = ax;
    return !none;
}

// The BIOS tick count: 18.2 a second, back to 0 at midnight.
constexpr uint16_t TickCount = 0x6C;
constexpr uint32_t TicksPerDay = 0x1800B0;
// A fall this close across midnight is the count's daily wrap; any other
// fall is the clock set back.
constexpr uint32_t WrapTicks = 0x100;

// Waits until a keystroke or a break is there; false when the unattended
// timeout ran out first. Without one the BIOS read does the waiting.
bool WaitForKeystroke()
{
    const uint32_t seconds = KeyTimeoutSeconds();
    if (seconds == 0)
        return true;
    uint32_t left = (seconds * 182 + 9) / 10;
    uint32_t last = PeekLong(BiosData, TickCount);
    uint16_t key;
    while (!BreakFlag && !KeyboardPeek(key)) {
        const uint32_t now = PeekLong(BiosData, TickCount);
        uint32_t step = now - last;
        if (now < last) {
            step += TicksPerDay;  // across midnight
            if (step >= WrapTicks)
                step = 0;  // the clock set back: time that did not pass
        }
        last = now;
        if (step >= left)
            return false;
        left -= step;
    }
    return true;
}

} // namespace

uint8_t ReadKey()
{
    uint8_t code = 0;
    if (Held.Take(code))
        return code;
    if (!WaitForKeystroke())
        return KeyTimeoutKey();
    uint16_t key = 0;
    if (BreakFlag) {
        // The break came before this call; the BIOS left a 0000h mark in
        // the buffer for it.
        if (KeyboardPeek(key) && key == 0)
            KeyboardRead();
        key = 0;
    } else {
        key = KeyboardRead();
    }
    if (key == 0) {
        BreakFlag = 0;
        return 3;
    }
    uint8_t ch = static_cast<uint8_t>(key);
    const uint8_t scan = static_cast<uint8_t>(key >> 8);
    // The grey cursor keys give E0h where the keypad gives 0.
    if (ch == 0xE0 && scan != 0)
        ch = 0;
    return Held.Pass(ch, scan);
}

void FlushKeyboard()
{
    Regs r{0x0C00, 0, 0, 0};
    Int21(r);
    // DOSBox's flush stops at a break's mark and leaves the keys typed after
    // it: empty the BIOS buffer too, head := tail, as DOS itself does.
    asm volatile("pushfw\n\tcli\n\t"
                 "movw %w0, %%fs\n\t"
                 "movw %%fs:0x1c, %%ax\n\t"
                 "movw %%ax, %%fs:0x1a\n\t"
                 "popfw"
                 :
                 : "r"(BiosData)
                 : "ax", "memory", "cc");
    // A break typed ahead went with its mark in the buffer; one that comes
    // after the flush leaves its mark for ReadKey.
    BreakFlag = 0;
}
