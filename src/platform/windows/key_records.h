// Console key records as keystrokes. Plain code without windows.h, so
// the rule can be tried on any system: the Windows build copies the fields
// of a KEY_EVENT_RECORD into a KeyRecord, and keyboard.cpp checks that the
// values below are the console's own.
#pragma once

#include <stdint.h>

#include "base/text80.h"

struct KeyRecord {
    bool Down;
    uint16_t Repeat;       // presses the record stands for; 0 counts as 1
    uint16_t VirtualKey;
    uint16_t HardwareScan; // the console's scan code, not the BIOS's
    uint16_t Char;         // a UTF-16 unit; 0 for none
    uint32_t State;        // the control key state bits
};

// The console's values the rule reads.
namespace Rec {
constexpr uint32_t RightAlt = 0x01, LeftAlt = 0x02, RightCtrl = 0x04, LeftCtrl = 0x08,
                   Shift = 0x10, Enhanced = 0x100;
constexpr uint16_t VkCancel = 0x03, VkBack = 0x08, VkTab = 0x09, VkClear = 0x0C,
                   VkReturn = 0x0D, VkShift = 0x10, VkControl = 0x11, VkMenu = 0x12,
                   VkCapital = 0x14, VkEscape = 0x1B, VkPrior = 0x21, VkNext = 0x22,
                   VkEnd = 0x23, VkHome = 0x24, VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27,
                   VkDown = 0x28, VkInsert = 0x2D, VkDelete = 0x2E, VkLWin = 0x5B,
                   VkRWin = 0x5C, VkMultiply = 0x6A, VkAdd = 0x6B, VkSubtract = 0x6D,
                   VkDivide = 0x6F, VkF1 = 0x70, VkF12 = 0x7B, VkNumLock = 0x90,
                   VkScroll = 0x91, VkLShift = 0xA0, VkRShift = 0xA1, VkLControl = 0xA2,
                   VkRControl = 0xA3, VkLMenu = 0xA4, VkRMenu = 0xA5, VkOemPlus = 0xBB,
                   VkOemMinus = 0xBD;
} // namespace Rec

// The keystroke a record gives and how often in a row.
struct RecordKeys {
    // A character, or 0 with Scan the PC BIOS scan code (INT 16h function 10h).
    Char Code;
    uint8_t Scan;
    // 0: the record is no keystroke (a release, a modifier alone, the first
    // half of a surrogate pair, a unit that is no character).
    uint32_t Times;
};

// Reads the records in the order they come, since a keystroke may take
// more than one: a character beyond U+FFFF comes as a surrogate pair, one
// half a record, and a character may come only with its key's release (Alt
// let go after Alt and the numeric keypad, some input methods).
struct KeyRecordReader {
    uint16_t High = 0;        // a pair's first half, waiting for the second
    bool Charless = false;    // the last key pressed gave nothing:
    uint16_t CharlessVk = 0;  // its release may bring a character

    RecordKeys Keys(const KeyRecord& k);
};
