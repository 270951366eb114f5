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
