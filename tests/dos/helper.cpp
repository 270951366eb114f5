#include "helper.h"

#include "platform/dos/layer.h"

bool ArgIs(const Text80& word, const char* text)
{
    uint32_t i = 0;
    for (; text[i] != 0; ++i)
        if (i >= word.Len || (word.Ch[i] | 0x20) != (text[i] | 0x20))
            return false;
    // A longer word fails here: /Quit agrees with /Q throughout, but i is 2 and Len is 5.
    return i == word.Len;
}

bool ParseHex(const Text80& word, uint32_t first, uint16_t& value)
{
    value = 0;
    if (first >= word.Len)
        return false;
    for (uint32_t i = first; i < word.Len; ++i) {
        const uint8_t c = static_cast<uint8_t>(word.Ch[i] | 0x20);
        uint8_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint8_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint8_t>(c - 'a' + 10);
        else
            return false;
        // Past four digits only the last four count: 12345 gives 0x2345.
        value = static_cast<uint16_t>(value << 4 | d);
    }
    return true;
}

void PokeByte(uint16_t seg, uint16_t off, uint8_t v)
{
    asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%k1)"
                 :
                 : "r"(seg), "r"(static_cast<uint32_t>(off)), "q"(v)
                 : "memory");
}

void PokeWord(uint16_t seg, uint16_t off, uint16_t v)
{
    // Low byte first, as the x86 stores words; at offset 0xFFFF the high byte wraps to offset 0 of
    // the same segment.
    PokeByte(seg, off, static_cast<uint8_t>(v));
    PokeByte(seg, static_cast<uint16_t>(off + 1), static_cast<uint8_t>(v >> 8));
}

uint16_t OwnSegment()
{
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

bool WriteWholeFile(const Text80& name, const uint8_t* data, uint16_t n)
{
    char path[sizeof name.Ch + 1];
    for (uint32_t i = 0; i < name.Len; ++i)
        path[i] = static_cast<char>(name.Ch[i]);
    path[name.Len] = 0;
    Regs r{0x3C00, 0, 0, Near(path)};
    if (Int21(r))
        return false;
    const uint16_t handle = r.Ax;
    r = Regs{0x4000, handle, n, Near(data)};
    // DOS reports a full disk as a short count without an error, so the count must match too.
    const bool written = !Int21(r) && r.Ax == n;
    // Closed even after a failed write, so the handle is not left open.
    r = Regs{0x3E00, handle, 0, 0};
    return !Int21(r) && written;
}

void Quit(uint8_t code)
{
    Regs r{static_cast<uint16_t>(0x4C00 | code), 0, 0, 0};
    Int21(r);
    for (;;) {
    }
}
