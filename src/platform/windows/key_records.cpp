// Console key records to PC keystrokes. Windows reports virtual keys and
// its own scan codes, which differ from the BIOS's for F11, F12 and every
// modified key, so the BIOS codes come from the virtual key and the
// modifiers through the shared PC table.
#include "platform/windows/key_records.h"

#include "platform/common/cp437.h"
#include "platform/common/pc_keys.h"

namespace {

PcShift ShiftOf(DWORD state)
{
    return RankShifts((state & SHIFT_PRESSED) != 0,
                      (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                      (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0);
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

// The key of the PC table a virtual key is, if any: the function keys, the
// cursor block and the keypad without Num Lock, Tab, the keypad's operators
// and its Enter (the enhanced one).
bool TableKey(WORD vk, bool enhanced, PcKey& key)
{
    if (vk >= VK_F1 && vk <= VK_F12) {
        key = PcFunctionKey(vk - VK_F1 + 1u);
        return true;
    }
    struct Entry { WORD Vk; PcKey Key; };
    static const Entry entries[] = {
        {VK_HOME, PcKey::Home},     {VK_UP, PcKey::Up},         {VK_PRIOR, PcKey::PgUp},
        {VK_LEFT, PcKey::Left},     {VK_CLEAR, PcKey::Center},  {VK_RIGHT, PcKey::Right},
        {VK_END, PcKey::End},       {VK_DOWN, PcKey::Down},     {VK_NEXT, PcKey::PgDn},
        {VK_INSERT, PcKey::Ins},    {VK_DELETE, PcKey::Del},    {VK_TAB, PcKey::Tab},
        {VK_MULTIPLY, PcKey::PadStar}, {VK_SUBTRACT, PcKey::PadMinus}, {VK_ADD, PcKey::PadPlus},
        {VK_DIVIDE, PcKey::PadSlash},
    };
    for (const Entry& e : entries) {
        if (e.Vk == vk) {
            key = e.Key;
            return true;
        }
    }
    if (vk == VK_RETURN && enhanced) {
        key = PcKey::PadEnter;
        return true;
    }
    return false;
}

// Alt with a key of the main block; 0: none.
uint8_t AltScan(WORD vk, WORD hardwareScan)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return PcAltScan(vk);
    switch (vk) {
    case VK_OEM_MINUS: return PcAltScan('-');
    case VK_OEM_PLUS: return PcAltScan('=');
    case VK_BACK: return PcAltScan(8);
    case VK_RETURN: return PcAltScan(13);
    case VK_ESCAPE: return PcAltScan(27);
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

} // namespace

int KeyFromRecord(const KEY_EVENT_RECORD& k, uint8_t& scan)
{
    const WORD vk = k.wVirtualKeyCode;
    const wchar_t ch = k.uChar.UnicodeChar;
    if (!k.bKeyDown) {
        // Releasing Alt after Alt+number delivers the character.
        return vk == VK_MENU && ch != 0 ? Cp437CodeOf(ch) : -1;
    }
    if (IsModifierOnly(vk))
        return -1;
    if (vk == VK_CANCEL)
        return 3;  // Ctrl-Break's own key
    const DWORD state = k.dwControlKeyState;
    const bool enhanced = (state & ENHANCED_KEY) != 0;
    const PcShift m = IsAltGr(state) && ch != 0 ? PcShift::None : ShiftOf(state);
    uint8_t s = 0;
    PcKey key;
    if (TableKey(vk, enhanced, key)) {
        s = PcKeyScan(key, m);
        // Alt with a keypad key is the start of an Alt+number character.
        if (IsPcCursorKey(key) && m == PcShift::Alt && (s == 0 || !enhanced))
            return -1;
    }
    if (s == 0 && m == PcShift::Ctrl && vk == '2')
        s = 3;  // Ctrl-@, the NUL character
    if (s == 0 && m == PcShift::Alt)
        s = AltScan(vk, k.wVirtualScanCode);
    if (s != 0) {
        scan = s;
        return 0;
    }
    if (vk == VK_ESCAPE)
        return 27;  // also where the console gives Esc no character
    if (ch == 0)
        return -1;
    return Cp437CodeOf(ch);  // a surrogate half has none
}
