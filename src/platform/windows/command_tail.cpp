#include "platform/windows/command_tail.h"

#include "base/utf8.h"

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

uint32_t Utf16ToNfcUtf8(const Utf16Unit* in, uint32_t n, uint32_t* work, uint8_t* out)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < n;)
        work[count++] = NextUtf16(in, n, i);
    const int composed = ComposeNfc(work, count, WorkRoom(n));
    if (composed >= 0)
        count = static_cast<uint32_t>(composed);
    uint32_t len = 0;
    for (uint32_t i = 0; i < count; ++i)
        len += EncodeUtf8(work[i], out + len);
    return len;
}

CommandTail SplitCommandLine(const Utf16Unit* line, uint32_t* work, uint8_t* bytes,
                             TailWords& words)
{
    CommandTail t{AfterProgramName(line), 0, 0, 0};
    while (t.Units[t.Length] != 0)
        ++t.Length;
    SplitTail(words, bytes, Utf16ToNfcUtf8(t.Units, t.Length, work, bytes));
    uint32_t pos = 0;
    while (pos < t.Length && t.Units[pos] <= 32)
        ++pos;
    t.FirstWordAt = pos;
    while (pos < t.Length && t.Units[pos] > 32)
        ++pos;
    t.FirstWordLength = pos - t.FirstWordAt;
    return t;
}
