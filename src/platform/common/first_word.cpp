/*
 * Compares a name with the typed word, upper-casing only the latter.
 */
#include "platform/common/first_word.h"

#include "platform/platform.h"

bool NamesFirstWord(const Text80& name)
{
    const Text80 typed = ArgWord(1);
    // Two empty texts do not match.
    if (name.Len == 0 || typed.Len != name.Len)
        return false;
    for (uint32_t i = 0; i < name.Len; ++i)
        if (UpCaseAscii(typed.Ch[i]) != name.Ch[i])
            return false;
    return true;
}
