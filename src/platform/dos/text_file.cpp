// The one text file PLYN shows: DOS's open, read and close under the shared
// line reader.
#include "platform/common/line_reader.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

namespace {

bool IsOpen;
uint16_t Handle;
LineReader Reader;
uint8_t Buffer[8192];

int FillFromDos(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    Regs r{0x3F00, Handle, static_cast<uint16_t>(cap), Near(buf)};
    if (Int21(r))
        return r.Ax;
    got = r.Ax;
    return 0;
}

} // namespace

int OpenText(const Text80& name)
{
    char path[sizeof name.Ch + 1];
    for (uint32_t i = 0; i < name.Len; ++i)
        path[i] = static_cast<char>(name.Ch[i]);
    path[name.Len] = 0;
    // Read only, in compatibility mode; DOS matches the name.
    Regs r{0x3D00, 0, 0, Near(path)};
    if (name.Len == 0 || Int21(r))
        return IoReadFailed;
    Handle = r.Ax;
    IsOpen = true;
    ReaderStart(Reader, FillFromDos, nullptr, Buffer, sizeof Buffer);
    return 0;
}

int ReadLine80(Text80& buffer)
{
    if (!IsOpen)
        return IoNotOpen;
    return ReadDosLine(Reader, buffer);
}

int AtEnd(bool& atEnd)
{
    if (!IsOpen)
        return IoNotOpen;
    return ReaderAtEnd(Reader, atEnd);
}

int CloseText()
{
    if (!IsOpen)
        return IoNotOpen;
    IsOpen = false;
    Regs r{0x3E00, Handle, 0, 0};
    return Int21(r) ? IoCloseFailed : 0;
}
