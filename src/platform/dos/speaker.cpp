// The PC speaker through timer channel 2, and waits through the BIOS.
#include "platform/dos/layer.h"
#include "platform/platform.h"

void Sound(uint32_t hz)
{
    if (hz == 0) {
        NoSound();
        return;
    }
    uint32_t divisor = 1193182 / hz;
    if (divisor > 0xFFFF)
        divisor = 0xFFFF;
    if (divisor == 0)
        divisor = 1;
    OutPort(0x43, 0xB6);  // channel 2, square wave
    OutPort(0x42, static_cast<uint8_t>(divisor));
    OutPort(0x42, static_cast<uint8_t>(divisor >> 8));
    OutPort(0x61, InPort(0x61) | 3);
}

void NoSound()
{
    OutPort(0x61, InPort(0x61) & 0xFC);
}

void Delay(uint32_t ms)
{
    while (ms > 0) {
        const uint32_t part = ms < 60000 ? ms : 60000;
        ms -= part;
        const uint32_t us = part * 1000;
        Regs r{0x8600, 0, static_cast<uint16_t>(us >> 16), static_cast<uint16_t>(us)};
        if (!Interrupt<0x15>(r))
            continue;
        // No BIOS wait: count timer ticks of 55 ms instead.
        const uint32_t ticks = (part * 91 + 4999) / 5000;
        const uint16_t start = PeekWord(BiosData, 0x6C);
        while (static_cast<uint16_t>(PeekWord(BiosData, 0x6C) - start) < ticks) {
        }
    }
}
