// Console helpers shared by every platform.
#include "platform/common/per_line.h"
#include "platform/platform.h"

// Passes on the bytes before the terminating zero; an empty string gives a count of 0.
void ConWrite(const char* zstr)
{
    uint32_t n = 0;
    while (zstr[n] != 0)
        ++n;
    ConWriteBytes(reinterpret_cast<const uint8_t*>(zstr), n);
}

PLYN_PER_LINE void ConWriteLn()
{
    // Carriage return and line feed go out in one call.
    static const uint8_t crlf[2] = {13, 10};
    ConWriteBytes(crlf, 2);
}
PLYN_PER_LINE_END
