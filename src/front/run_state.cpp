/*
 * Holds the shared run state and the two character helpers used to match keys and fold case.
 */
#include "front/run_state.h"

RunStateRecord RunState;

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
