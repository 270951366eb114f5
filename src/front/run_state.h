// The one record of run state that every part of PLYN shares.
#pragma once

#include <stdint.h>

#include "base/text80.h"

struct RunStateRecord {
    Text80 FileName;       // file mode: the file to show, upper-cased
    Text80 DisplayString;  // prompt mode: the prompt; file mode: the line buffer
    Text80 KeyList;        // accepted keys, upper-cased; its length is MaxKeys
    Char Key;              // the last key read
    bool ShowKey;          // /D: echo the accepted key
    bool FlushKeys;        // cleared by /K: discard type-ahead before each read
    bool BeepOnBadKey;     // /B: beep after a key that is not accepted
    // Switch-scan index, then the pager's row counter. Wider than a byte so a
    // command line of hundreds of words cannot wrap it.
    uint32_t LineCount;
};

extern RunStateRecord RunState;
