// SCRDUMP: the text screen for PLYN's tests in DOSBox.
//   SCRDUMP file    writes columns, rows, cursor row and column (a byte
//                   each), then every cell's character and attribute
//   SCRDUMP /C hh   clears the screen in attribute hh, cursor at the top
#include "helper.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

namespace {

uint8_t Cells[4 + 2 * 80 * 50];

void Clear(uint8_t attr)
{
    Regs r{0x0600, static_cast<uint16_t>(attr << 8), 0, 0x184F};
    r.Dx = static_cast<uint16_t>(PeekByte(BiosData, 0x84) << 8 | (PeekByte(BiosData, 0x4A) - 1));
    Int10(r);
    r = Regs{0x0200, static_cast<uint16_t>(PeekByte(BiosData, 0x62) << 8), 0, 0};
    Int10(r);
}

bool Dump(const Text80& file)
{
    const uint8_t cols = PeekByte(BiosData, 0x4A);
    uint8_t rows = static_cast<uint8_t>(PeekByte(BiosData, 0x84) + 1);
    if (rows == 1)
        rows = 25;
    if (cols > 80 || rows > 50)
        return false;
    const uint8_t page = PeekByte(BiosData, 0x62);
    Regs r{0x0300, static_cast<uint16_t>(page << 8), 0, 0};
    Int10(r);
    Cells[0] = cols;
    Cells[1] = rows;
    Cells[2] = static_cast<uint8_t>(r.Dx >> 8);
    Cells[3] = static_cast<uint8_t>(r.Dx);
    const uint16_t seg = PeekByte(BiosData, 0x49) == 7 ? 0xB000 : 0xB800;
    const uint16_t start = PeekWord(BiosData, 0x4E);
    const uint16_t n = static_cast<uint16_t>(2u * cols * rows);
    for (uint16_t i = 0; i < n; ++i)
        Cells[4 + i] = PeekByte(seg, static_cast<uint16_t>(start + i));
    return WriteWholeFile(file, Cells, static_cast<uint16_t>(4 + n));
}

} // namespace

extern "C" [[noreturn]] void DosMain()
{
    StartArgs();
    const Text80 first = ArgWord(1);
    if (ArgIs(first, "/C")) {
        uint16_t attr;
        if (!ParseHex(ArgWord(2), 0, attr))
            Quit(1);
        Clear(static_cast<uint8_t>(attr));
        Quit(0);
    }
    Quit(first.Len != 0 && Dump(first) ? 0 : 1);
}
