#include "base/text80.h"

void StoreText(Text80& dst, const uint8_t* src, uint32_t n)
{
    if (n > sizeof dst.Ch)
        n = sizeof dst.Ch;
    for (uint32_t i = 0; i < n; ++i)
        dst.Ch[i] = src[i];
    dst.Len = static_cast<uint8_t>(n);
}

void StoreText(Text80& dst, const Text255& src)
{
    StoreText(dst, src.Ch, src.Len);
}

void StoreText(Text80& dst, const char* zstr)
{
    uint32_t n = 0;
    while (zstr[n] != 0 && n < sizeof dst.Ch)
        ++n;
    StoreText(dst, reinterpret_cast<const uint8_t*>(zstr), n);
}

void Append(Text255& dst, const uint8_t* src, uint32_t n)
{
    for (uint32_t i = 0; i < n && dst.Len < sizeof dst.Ch; ++i)
        dst.Ch[dst.Len++] = src[i];
}

void Append(Text255& dst, const Text80& src)
{
    Append(dst, src.Ch, src.Len);
}

void Append(Text255& dst, uint8_t ch)
{
    Append(dst, &ch, 1);
}

Text80 SubText(const Text80& src, uint32_t start, uint32_t count)
{
    Text80 t;
    t.Len = 0;
    if (start >= 1 && start <= src.Len) {
        uint32_t avail = src.Len - (start - 1);
        StoreText(t, src.Ch + (start - 1), count < avail ? count : avail);
    }
    return t;
}

uint32_t KeyPos(uint8_t ch, const Text80& text)
{
    for (uint32_t i = 0; i < text.Len; ++i)
        if (text.Ch[i] == ch)
            return i + 1;
    return 0;
}

uint8_t UpCaseAscii(uint8_t ch)
{
    return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - ('a' - 'A')) : ch;
}
