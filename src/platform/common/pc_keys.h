// The PC enhanced keyboard's codes for keys without a character, in each
// shift state, as the BIOS keyboard service (INT 16h function 10h) gives
// them. Every layer that maps another system's keys to the PC's takes them
// from here, so the builds cannot drift apart.
#pragma once

#include <stdint.h>

// The shift state that decides a key's code. Where several are held the
// BIOS takes Alt before Ctrl before Shift.
enum class PcShift : uint8_t { None, Shift, Ctrl, Alt };

PcShift RankShifts(bool shift, bool ctrl, bool alt);

enum class PcKey : uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del,  // the keypad's 5 is Center
    Tab, PadStar, PadMinus, PadPlus, PadSlash, PadEnter,
};

// F1 to F12 for n = 1 to 12.
constexpr PcKey PcFunctionKey(uint32_t n) { return static_cast<PcKey>(n - 1); }

// True for the cursor block and the keypad's cursor keys, Home to Del.
constexpr bool IsPcCursorKey(PcKey key) { return key >= PcKey::Home && key <= PcKey::Del; }

// The scan code of key in shift state s; 0 where the key gives its
// character instead (Tab, the keypad's operators and Enter unless Ctrl or
// Alt gives a code) or nothing at all (Alt with the keypad's 5).
uint8_t PcKeyScan(PcKey key, PcShift s);

// Alt with a key of the main block, named by a character it types (either
// shifted or not, on the US layout): letters, digits, punctuation, and Esc
// (27), Backspace (8 or 127) and Enter (13). 0: the PC has none.
uint8_t PcAltScan(uint32_t ch);
