// ConWrite of a C string, the same on every platform.
#include "platform/platform.h"

void ConWrite(const char* zstr)
{
#if __STDC_HOSTED__
    // The C library's, many bytes a step: the pause's text goes out 24
    // lines apart.
    const auto n = static_cast<uint32_t>(__builtin_strlen(zstr));
#else
    uint32_t n = 0;
    while (zstr[n] != 0)
        ++n;
#endif
    ConWriteBytes(reinterpret_cast<const uint8_t*>(zstr), n);
}
