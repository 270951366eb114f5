// The speaker: Beep sounds a tone for a duration, so Sound only notes the
// frequency and Delay sounds it for the time it waits.
#include "platform/platform.h"
#include "platform/windows/layer.h"

namespace {
uint32_t ToneHz;
}

void Sound(uint32_t hz)
{
    FlushOutput();
    ToneHz = hz;
}

void NoSound()
{
    ToneHz = 0;
}

void Delay(uint32_t ms)
{
    FlushOutput();
    const ULONGLONG start = GetTickCount64();
    // Beep's range; where no tone can sound (or Beep returns at once) the
    // rest of the time is still waited.
    if (ToneHz >= 37 && ToneHz <= 32767)
        Beep(ToneHz, ms);
    const ULONGLONG spent = GetTickCount64() - start;
    if (spent < ms)
        Sleep(static_cast<DWORD>(ms - spent));
}
