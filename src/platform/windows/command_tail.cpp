#include "platform/windows/command_tail.h"

#include "platform/common/cp437.h"

const Utf16Unit* AfterProgramName(const Utf16Unit* line)
{
    const Utf16Unit* p = line;
    if (*p == u'"') {
        ++p;
        while (*p != 0 && *p != u'"')
            ++p;
        return *p == u'"' ? p + 1 : p;
    }
    while (*p != 0 && *p != u' ' && *p != u'\t')
        ++p;
    return p;
}

uint32_t Utf16ToCp437(const Utf16Unit* in, uint32_t n, uint8_t* out, uint32_t cap)
{
    uint32_t o = 0;
    for (uint32_t i = 0; i < n && o < cap; ++i) {
        uint32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF)
            u = 0x10000 + ((u - 0xD800) << 10) + (in[++i] - 0xDC00u);
        else if (u >= 0xD800 && u <= 0xDFFF)
            u = '?';
        o = AddCp437(u, out, o);
    }
    return o;
}

CommandTail SplitCommandLine(const Utf16Unit* line, uint8_t* codes, uint32_t cap,
                             TailWords& words)
{
    CommandTail t{AfterProgramName(line), 0, 0, 0};
    while (t.Units[t.Length] != 0)
        ++t.Length;
    SplitTail(words, codes, Utf16ToCp437(t.Units, t.Length, codes, cap));
    uint32_t pos = 0;
    while (pos < t.Length && t.Units[pos] <= 32)
        ++pos;
    t.FirstWordAt = pos;
    while (pos < t.Length && t.Units[pos] > 32)
        ++pos;
    t.FirstWordLength = pos - t.FirstWordAt;
    return t;
}
