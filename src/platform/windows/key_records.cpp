// Console key records to PC keystrokes. Windows reports virtual keys and
// its own scan codes, which differ from the BIOS's for F11, F12 and every
// modified key, so the BIOS codes come from the virtual key and the
// modifiers: Alt before Ctrl before Shift, as the BIOS ranks them.
#include "platform/windows/key_records.h"

#include "platform/common/cp437.h"

namespace {

enum Mods : uint8_t { Plain, Shift, Ctrl, Alt };

Mods ModsOf(DWORD state)
{
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED))
        return Alt;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED))
        return Ctrl;
    if (state & SHIFT_PRESSED)
        return Shift;
    return Plain;
}

// AltGr is Ctrl and Alt at once; its characters are plain characters.
bool IsAltGr(DWORD state)
{
    return (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) &&
           (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED));
}

bool IsModifierOnly(WORD vk)
{
    switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK:
    case VK_SCROLL: case VK_LWIN: case VK_RWIN: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
        return true;
    default:
        return false;
    }
}

// F1..F12: 0 when vk is no function key.
uint8_t FunctionScan(WORD vk, Mods m)
{
    if (vk >= VK_F1 && vk <= VK_F10) {
        static const uint8_t base[4] = {59, 84, 94, 104};
        return static_cast<uint8_t>(base[m] + (vk - VK_F1));
    }
    if (vk == VK_F11 || vk == VK_F12) {
        static const uint8_t base[4] = {133, 135, 137, 139};
        return static_cast<uint8_t>(base[m] + (vk - VK_F11));
    }
    return 0;
}

// The cursor block and the keypad without Num Lock. Shift changes nothing;
// Alt with a keypad key is the start of an Alt+number character.
int NavigationScan(WORD vk, Mods m, bool enhanced)
{
    struct Row { WORD Vk; uint8_t PlainScan, CtrlScan, AltScan; };
    static const Row rows[] = {
        {VK_HOME, 71, 119, 151}, {VK_UP, 72, 141, 152},    {VK_PRIOR, 73, 132, 153},
        {VK_LEFT, 75, 115, 155}, {VK_CLEAR, 76, 143, 0},   {VK_RIGHT, 77, 116, 157},
        {VK_END, 79, 117, 159},  {VK_DOWN, 80, 145, 160},  {VK_NEXT, 81, 118, 161},
        {VK_INSERT, 82, 146, 162}, {VK_DELETE, 83, 147, 163},
    };
    for (const Row& r : rows) {
        if (r.Vk != vk)
            continue;
        if (m == Alt)
            return enhanced && r.AltScan ? r.AltScan : -1;
        return m == Ctrl ? r.CtrlScan : r.PlainScan;
    }
    return 0;
}

// Alt with a key of the main block or the keypad's operators; 0: none.
uint8_t AltScan(WORD vk, WORD hardwareScan, bool enhanced)
{
    if (vk >= 'A' && vk <= 'Z') {
        static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return letters[vk - 'A'];
    }
    if (vk >= '1' && vk <= '9')
        return static_cast<uint8_t>(120 + (vk - '1'));
    switch (vk) {
    case '0': return 129;
    case VK_OEM_MINUS: return 130;
    case VK_OEM_PLUS: return 131;
    case VK_BACK: return 14;
    case VK_RETURN: return enhanced ? 166 : 28;
    case VK_ESCAPE: return 1;
    case VK_TAB: return 165;
    case VK_MULTIPLY: return 55;
    case VK_SUBTRACT: return 74;
    case VK_ADD: return 78;
    case VK_DIVIDE: return 164;
    default:
        break;
    }
    // Punctuation keys: the BIOS code is the key's place, which layouts
    // move between virtual keys.
    switch (hardwareScan) {
    case 26: case 27: case 39: case 40: case 41: case 43: case 51: case 52: case 53:
        return static_cast<uint8_t>(hardwareScan);
    default:
        return 0;
    }
}

// Keys that the BIOS reports without a character only when modified.
uint8_t ModifiedScan(WORD vk, Mods m)
{
    if (m == Shift && vk == VK_TAB)
        return 15;
    if (m != Ctrl)
        return 0;
    switch (vk) {
    case VK_TAB: return 148;
    case '2': return 3;  // Ctrl-@, the NUL character
    case VK_MULTIPLY: return 150;
    case VK_SUBTRACT: return 142;
    case VK_ADD: return 144;
    case VK_DIVIDE: return 149;
    default: return 0;
    }
}

int CharacterCode(wchar_t ch)
{
    if (ch < 128)
        return ch;
    return Cp437HighCode(ch);  // a surrogate half has none either
}

} // namespace

int KeyFromRecord(const KEY_EVENT_RECORD& k, uint8_t& scan)
{
    const WORD vk = k.wVirtualKeyCode;
    const wchar_t ch = k.uChar.UnicodeChar;
    if (!k.bKeyDown) {
        // Releasing Alt after Alt+number delivers the character.
        return vk == VK_MENU && ch != 0 ? CharacterCode(ch) : -1;
    }
    if (IsModifierOnly(vk))
        return -1;
    if (vk == VK_CANCEL)
        return 3;  // Ctrl-Break's own key
    const DWORD state = k.dwControlKeyState;
    const bool enhanced = (state & ENHANCED_KEY) != 0;
    const Mods m = IsAltGr(state) && ch != 0 ? Plain : ModsOf(state);
    uint8_t s = FunctionScan(vk, m);
    if (s == 0) {
        const int nav = NavigationScan(vk, m, enhanced);
        if (nav < 0)
            return -1;
        s = static_cast<uint8_t>(nav);
    }
    if (s == 0)
        s = ModifiedScan(vk, m);
    if (s == 0 && m == Alt)
        s = AltScan(vk, k.wVirtualScanCode, enhanced);
    if (s != 0) {
        scan = s;
        return 0;
    }
    if (vk == VK_ESCAPE)
        return 27;  // also where the console gives Esc no character
    if (ch == 0)
        return -1;
    return CharacterCode(ch);
}
