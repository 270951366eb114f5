// A key without a character reads as 0, and the next read gives its scan
// code at once, whatever flush came in between. Every keyboard holds the
// code here between the two reads.
#pragma once

#include <stdint.h>

struct HeldScan {
    bool Holding;
    uint8_t Scan;

    // True when a scan code waits; it goes to code and is no longer held.
    bool Take(uint8_t& code)
    {
        if (!Holding)
            return false;
        Holding = false;
        code = Scan;
        return true;
    }

    // The key just read: its code, with the scan code held after a 0.
    uint8_t Pass(uint8_t code, uint8_t scan)
    {
        if (code == 0) {
            Holding = true;
            Scan = scan;
        }
        return code;
    }
};
