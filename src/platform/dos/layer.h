// What the files of the DOS layer give one another: calls into DOS and the
// BIOS from -m16 code, access to memory outside the program's segment, and
// the set-up of the services before the driver runs.
#pragma once

#include <stdint.h>

struct Regs {
    uint16_t Ax;
    uint16_t Bx;
    uint16_t Cx;
    uint16_t Dx;
};

// Calls interrupt N (DOS, or a BIOS service that keeps every register it
// does not return); returns the carry flag, their failure mark.
template <uint8_t N>
bool Interrupt(Regs& r)
{
    bool cf;
    asm volatile("int %5"
                 : "+a"(r.Ax), "+b"(r.Bx), "+c"(r.Cx), "+d"(r.Dx), "=@ccc"(cf)
                 : "i"(N)
                 : "memory");
    return cf;
}

inline bool Int21(Regs& r)
{
    return Interrupt<0x21>(r);
}

void Int10(Regs& r);

// The offset DOS and the BIOS take for a near pointer.
inline uint16_t Near(const void* p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// One load of a T, so that an interrupt cannot change the value half-read.
template <typename T>
inline T Peek(uint16_t seg, uint16_t off)
{
    T v;
    asm volatile("movw %w1, %%fs\n\tmov%z0 %%fs:(%k2), %0"
                 : "=q"(v)
                 : "r"(seg), "r"(static_cast<uint32_t>(off)));
    return v;
}

inline uint8_t PeekByte(uint16_t seg, uint16_t off)
{
    return Peek<uint8_t>(seg, off);
}

inline uint32_t PeekLong(uint16_t seg, uint16_t off)
{
    return Peek<uint32_t>(seg, off);
}

inline uint16_t PeekWord(uint16_t seg, uint16_t off)
{
    return static_cast<uint16_t>(PeekByte(seg, off) | PeekByte(seg, static_cast<uint16_t>(off + 1)) << 8);
}

inline uint8_t InPort(uint16_t port)
{
    uint8_t v;
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

inline void OutPort(uint16_t port, uint8_t v)
{
    asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port));
}

// A real-mode interrupt vector, segment in the high word.
uint32_t GetVector(uint8_t n);
void SetVector(uint8_t n, uint32_t segOff);
void SetVector(uint8_t n, void (*handler)());

// The BIOS data area.
constexpr uint16_t BiosData = 0x40;

// Set-up of the DOS services, before the driver runs.
void StartConsole();
void StartArgs();
// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();
