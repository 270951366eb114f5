// A key without a character reads as 0, and the next read gives its scan
// code at once, whatever flush came in between. Every keyboard holds the
// code here between the two reads.
#pragma once

#include <stdint.h>

#include "base/text80.h"
#if PLYN_CHAR_BITS != 8
#include "platform/common/cp437.h"
#endif

struct HeldScan {
    bool Holding;
    uint8_t Scan;

    // True when a scan code waits; it goes to code and is no longer held.
    // Natively one above 127 reads as the character of that PC code, so it
    // answers a key list as it does on DOS.
    bool Take(Char& code)
    {
        if (!Holding)
            return false;
        Holding = false;
#if PLYN_CHAR_BITS == 8
        code = Scan;
#else
        code = Scan < 0x80 ? Scan : Cp437Glyph(Scan);
#endif
        return true;
    }

    // The key just read: its code, with the scan code held after a 0.
    Char Pass(Char code, uint8_t scan)
    {
        if (code == 0) {
            Holding = true;
            Scan = scan;
        }
        return code;
    }
};
