// The keyboard through the BIOS keyboard service, with the break keys'
// mark from the INT 1Bh hook.
#include "platform/dos/bios.h"
#include "platform/platform.h"

extern "C" volatile uint8_t BreakFlag;

namespace {

bool HoldingScan;
uint8_t HeldScan;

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

} // namespace

uint8_t ReadKey()
{
    if (HoldingScan) {
        HoldingScan = false;
        return HeldScan;
    }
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
    if (ch == 0) {
        HoldingScan = true;
        HeldScan = scan;
    }
    return ch;
}

void FlushKeyboard()
{
    Regs r{0x0C00, 0, 0, 0};
    Int21(r);
    // DOSBox's flush stops at a break's mark and leaves the keys typed after
    // it; take what is left from the BIOS too.
    uint16_t key = 0;
    while (KeyboardPeek(key))
        KeyboardRead();
    // A break typed ahead went with its mark in the buffer; one that comes
    // after the flush leaves its mark for ReadKey.
    BreakFlag = 0;
}
