// ConWrite of a C string, the same on every platform.
#include "platform/platform.h"

void ConWrite(const char* zstr)
{
    uint32_t n = 0;
    while (zstr[n] != 0)
        ++n;
    ConWriteBytes(reinterpret_cast<const uint8_t*>(zstr), n);
}
