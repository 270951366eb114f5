// The screen through the BIOS video service, the break keys, and the way out.
#include "platform/dos/layer.h"
#include "platform/platform.h"

extern "C" {
volatile uint8_t BreakFlag;  // set by CtrlBreakHandler, cleared by the keyboard
void CtrlBreakHandler();
void CtrlCHandler();
void CriticalErrorHandler();
}

namespace {

constexpr uint8_t VectorCtrlBreak = 0x1B;
constexpr uint8_t VectorCtrlC = 0x23;
constexpr uint8_t VectorCriticalError = 0x24;

uint8_t Page;
uint8_t Attr;
uint8_t Columns;
uint8_t BottomRow;
uint8_t Row;
uint8_t Col;

bool BreakHooked;
uint32_t SavedCtrlBreak;
uint32_t SavedCtrlC;
uint8_t SavedDosBreak;
uint32_t SavedCriticalError;

void Video(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    Regs r{ax, bx, cx, dx};
    Int10(r);
}

void PlaceCursor()
{
    Video(0x0200, static_cast<uint16_t>(Page << 8), 0, static_cast<uint16_t>(Row << 8 | Col));
}

void LineFeed()
{
    if (Row < BottomRow) {
        ++Row;
        return;
    }
    // Scroll the whole screen up one row; the new row takes our colour.
    Video(0x0601, static_cast<uint16_t>(Attr << 8), 0,
          static_cast<uint16_t>(BottomRow << 8 | (Columns - 1)));
}

void Put(uint8_t c)
{
    switch (c) {
    case 13:
        Col = 0;
        return;
    case 10:
        LineFeed();
        return;
    case 8:
        if (Col > 0)
            --Col;
        return;
    case 7:
        Video(0x0E07, static_cast<uint16_t>(Page << 8), 0, 0);  // the BIOS bell
        return;
    default:
        break;
    }
    PlaceCursor();
    Video(static_cast<uint16_t>(0x0900 | c), static_cast<uint16_t>(Page << 8 | Attr), 1, 0);
    if (++Col == Columns) {
        Col = 0;
        LineFeed();
    }
}

} // namespace

void StartConsole()
{
    Regs r{0x0F00, 0, 0, 0};
    Int10(r);
    Columns = static_cast<uint8_t>(r.Ax >> 8);
    Page = static_cast<uint8_t>(r.Bx >> 8);
    if (Columns == 0)
        Columns = 80;
    // EGA and later keep the last row's number; older adapters have 25 rows.
    BottomRow = PeekByte(BiosData, 0x84);
    if (BottomRow == 0)
        BottomRow = 24;
    r = Regs{0x0300, static_cast<uint16_t>(Page << 8), 0, 0};
    Int10(r);
    Row = static_cast<uint8_t>(r.Dx >> 8);
    Col = static_cast<uint8_t>(r.Dx);
    if (Row > BottomRow)
        Row = BottomRow;
    if (Col >= Columns)
        Col = static_cast<uint8_t>(Columns - 1);
    r = Regs{0x0800, static_cast<uint16_t>(Page << 8), 0, 0};
    Int10(r);
    Attr = static_cast<uint8_t>(r.Ax >> 8 & 0x7F);
    // A disk fault fails the DOS call at once instead of asking
    // "Abort, Retry, Fail?".
    SavedCriticalError = GetVector(VectorCriticalError);
    SetVector(VectorCriticalError, CriticalErrorHandler);
}

void ConWriteBytes(const uint8_t* p, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        Put(p[i]);
    PlaceCursor();
}

void ConWrite(const Text80& t)
{
    ConWriteBytes(t.Ch, t.Len);
}

void ConWriteChar(Char ch)
{
    ConWriteBytes(&ch, 1);
}

void ConWriteLn()
{
    Put(13);
    Put(10);
    PlaceCursor();
}

void SetBreakCheck(bool on)
{
    if (on == !BreakHooked)
        return;
    if (!on) {
        SavedCtrlBreak = GetVector(VectorCtrlBreak);
        SavedCtrlC = GetVector(VectorCtrlC);
        SetVector(VectorCtrlBreak, CtrlBreakHandler);
        SetVector(VectorCtrlC, CtrlCHandler);
        // With DOS's own check off, DOS calls do not eat a typed-ahead ^C.
        Regs r{0x3300, 0, 0, 0};
        Int21(r);
        SavedDosBreak = static_cast<uint8_t>(r.Dx);
        r = Regs{0x3301, 0, 0, 0};
        Int21(r);
    } else {
        SetVector(VectorCtrlBreak, SavedCtrlBreak);
        SetVector(VectorCtrlC, SavedCtrlC);
        Regs r{0x3301, 0, 0, SavedDosBreak};
        Int21(r);
    }
    BreakHooked = !on;
}

uint32_t PageLength()
{
    return 24;
}

void ExitWith(uint8_t code)
{
    NoSound();
    SetBreakCheck(true);
    SetVector(VectorCriticalError, SavedCriticalError);
    Regs r{static_cast<uint16_t>(0x4C00 | code), 0, 0, 0};
    Int21(r);
    for (;;) {
    }
}
