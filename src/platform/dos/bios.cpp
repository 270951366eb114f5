/*
 * Makes the BIOS video call and reads and sets interrupt vectors through DOS, restoring registers
 * the compiler counts on.
 */
#include "platform/dos/layer.h"

// Some BIOSes lose BP, SI and DI in video calls (scrolling above all).
void Int10(Regs& r)
{
    // BP is saved by hand because it may be the frame pointer.
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx)
                 :
                 : "esi", "edi", "cc", "memory");
}

uint32_t GetVector(uint8_t n)
{
    uint16_t seg, off;
    // DOS answers in ES:BX, so ES is copied out before the pop restores it.
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=r"(seg), "=b"(off)
                 : "a"(static_cast<uint16_t>(0x3500 | n)));
    return static_cast<uint32_t>(seg) << 16 | off;
}

void SetVector(uint8_t n, uint32_t segOff)
{
    // DS carries the handler's segment only during the call; the program's data needs it back.
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | n)), "r"(static_cast<uint16_t>(segOff >> 16)),
                   "d"(static_cast<uint16_t>(segOff))
                 : "memory");
}

void SetVector(uint8_t n, void (*handler)())
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    // Pairing the near offset with CS requires the handler to lie in this code segment.
    SetVector(n, static_cast<uint32_t>(cs) << 16 | static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler)));
}
