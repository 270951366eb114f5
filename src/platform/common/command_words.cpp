/*
 * Splits a command tail once, so that TailWord can fetch a word by its number without scanning
 * again.
 */
#include "platform/common/command_words.h"

bool NextWord(const uint8_t* tail, uint32_t n, uint32_t& pos, uint32_t& start, uint32_t& len)
{
    while (pos < n && tail[pos] <= 32)
        ++pos;
    if (pos == n)
        return false;
    start = pos;
    while (pos < n && tail[pos] > 32)
        ++pos;
    len = pos - start;
    return true;
}

void SplitTail(TailWords& w, const uint8_t* tail, uint32_t n)
{
    // The words stay in the caller's tail, which must outlive w.
    w.Tail = tail;
    w.Count = 0;
    uint32_t pos = 0, start = 0, len = 0;
    while (NextWord(tail, n, pos, start, len)) {
        // Words need a separator between them, so "a b c", 5 bytes long, gives at most 5 / 2 + 1 =
        // 3 entries.
        w.Start[w.Count] = start;
        w.Len[w.Count] = len;
        ++w.Count;
    }
}

Text80 TailWord(const TailWords& w, uint32_t i)
{
    Text80 t;
    t.Len = 0;
    if (i >= 1 && i <= w.Count)
        StoreText(t, w.Tail + w.Start[i - 1], w.Len[i - 1]);
    return t;
}
