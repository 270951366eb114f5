// UTF-16, the text of the Windows API, as plain code without windows.h so it
// can be tried on any system.
#pragma once

#include <stdint.h>

#ifdef _WIN32
using Utf16Unit = wchar_t;
#else
using Utf16Unit = char16_t;
#endif

inline bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes cp (a character below 0x110000) as one unit or a surrogate pair;
// returns how many units.
inline uint32_t PutUtf16(uint32_t cp, Utf16Unit* out)
{
    if (cp < 0x10000) {
        out[0] = static_cast<Utf16Unit>(cp);
        return 1;
    }
    cp -= 0x10000;
    out[0] = static_cast<Utf16Unit>(0xD800 + (cp >> 10));
    out[1] = static_cast<Utf16Unit>(0xDC00 + (cp & 0x3FF));
    return 2;
}

// The character at in[i] of in[0..n), a surrogate pair as one; moves i past
// it. A lone surrogate is no character and comes back as U+FFFD.
inline uint32_t NextUtf16(const Utf16Unit* in, uint32_t n, uint32_t& i)
{
    const uint32_t u = in[i++];
    if (IsHighSurrogate(u) && i < n && IsLowSurrogate(in[i]))
        return 0x10000 + ((u - 0xD800) << 10) + (in[i++] - 0xDC00u);
    return IsHighSurrogate(u) || IsLowSurrogate(u) ? 0xFFFD : u;
}
