// Command-line words from the PSP: the tail at 80h and the program's path
// after the environment block; and PLYN_TIMEOUT from that block.
#include "platform/common/command_words.h"
#include "platform/common/key_timeout.h"
#include "platform/dos/layer.h"
#include "platform/platform.h"

// The PSP starts the program's segment (set by the linker script).
extern "C" const uint8_t Psp[256];

namespace {

constexpr uint32_t MaxTail = 127;
constexpr uint16_t EnvLimit = 0x8000;  // DOS environments stay below 32 KiB

// A copy: the tail's place in the PSP is also DOS's default transfer area.
uint8_t Tail[MaxTail];
uint32_t TailLen;
Text80 ProgramPath;

uint16_t EnvSegment()
{
    return static_cast<uint16_t>(Psp[0x2C] | Psp[0x2D] << 8);
}

// The offset just past the environment string at off; EnvLimit or more
// when the block has no end.
uint16_t SkipEnvString(uint16_t env, uint16_t off)
{
    while (off < EnvLimit && PeekByte(env, off) != 0)
        ++off;
    return static_cast<uint16_t>(off + 1);
}

// DOS 3 and later put a count word and the program's full path after the
// double zero that ends the environment.
void FindProgramPath()
{
    ProgramPath.Len = 0;
    const uint16_t env = EnvSegment();
    if (env == 0)
        return;
    uint16_t off = 0;
    while (PeekByte(env, off) != 0) {
        off = SkipEnvString(env, off);
        if (off >= EnvLimit)
            return;
    }
    ++off;
    if (PeekWord(env, off) == 0)
        return;
    off = static_cast<uint16_t>(off + 2);
    uint8_t c;
    while (ProgramPath.Len < sizeof ProgramPath.Ch && (c = PeekByte(env, off)) != 0) {
        ProgramPath.Ch[ProgramPath.Len++] = c;
        ++off;
    }
}

} // namespace

void StartArgs()
{
    FindProgramPath();
    TailLen = Psp[0x80] < MaxTail ? Psp[0x80] : MaxTail;
    for (uint32_t i = 0; i < TailLen; ++i)
        Tail[i] = Psp[0x81 + i];
}

void StartTimeout()
{
    const uint16_t env = EnvSegment();
    for (uint16_t off = 0; env != 0 && off < EnvLimit && PeekByte(env, off) != 0;
         off = SkipEnvString(env, off)) {
        const char* name = KeyTimeoutName;
        while (*name != 0 && PeekByte(env, off) == static_cast<uint8_t>(*name)) {
            ++name;
            ++off;
        }
        if (*name != 0 || PeekByte(env, off) != '=')
            continue;
        uint8_t value[KeyTimeoutMaxLength + 1];
        uint16_t n = 0;
        while (n <= KeyTimeoutMaxLength && (value[n] = PeekByte(env, ++off)) != 0)
            ++n;
        StartKeyTimeout(value, n > KeyTimeoutMaxLength ? -1 : n);
        return;
    }
}

// The tail is short: each call walks it from the start.
uint32_t ArgCount()
{
    uint32_t pos = 0, start = 0, len = 0, n = 0;
    while (NextWord(Tail, TailLen, pos, start, len))
        ++n;
    return n;
}

Text80 ArgWord(uint32_t i)
{
    if (i == 0)
        return ProgramPath;
    Text80 t;
    t.Len = 0;
    uint32_t pos = 0, start = 0, len = 0;
    for (uint32_t n = 1; NextWord(Tail, TailLen, pos, start, len); ++n)
        if (n == i) {
            StoreText(t, Tail + start, len);
            break;
        }
    return t;
}
