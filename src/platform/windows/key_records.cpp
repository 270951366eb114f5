// Console key records to keystrokes. Windows reports virtual keys and
// its own scan codes, which differ from the BIOS's for F11, F12 and every
// modified key, so the BIOS codes come from the virtual key and the
// modifiers through the shared PC table.
#include "platform/windows/key_records.h"

#include "platform/common/pc_keys.h"
#include "platform/windows/utf16.h"

namespace {

using namespace Rec;

PcShift ShiftOf(uint32_t state)
{
    return RankShifts((state & Shift) != 0, (state & (LeftCtrl | RightCtrl)) != 0,
                      (state & (LeftAlt | RightAlt)) != 0);
}

// AltGr is Ctrl and Alt at once; its characters are plain characters.
bool IsAltGr(uint32_t state)
{
    return (state & (LeftAlt | RightAlt)) && (state & (LeftCtrl | RightCtrl));
}

bool IsModifierOnly(uint16_t vk)
{
    switch (vk) {
    case VkShift: case VkControl: case VkMenu: case VkCapital: case VkNumLock:
    case VkScroll: case VkLWin: case VkRWin: case VkLShift: case VkRShift:
    case VkLControl: case VkRControl: case VkLMenu: case VkRMenu:
        return true;
    default:
        return false;
    }
}

// The key of the PC table a virtual key is, if any: the function keys, the
// cursor block and the keypad without Num Lock, Tab, the keypad's operators
// and its Enter (the enhanced one).
bool TableKey(uint16_t vk, bool enhanced, PcKey& key)
{
    if (vk >= VkF1 && vk <= VkF12) {
        key = PcFunctionKey(vk - VkF1 + 1u);
        return true;
    }
    struct Entry { uint16_t Vk; PcKey Key; };
    static const Entry entries[] = {
        {VkHome, PcKey::Home},     {VkUp, PcKey::Up},         {VkPrior, PcKey::PgUp},
        {VkLeft, PcKey::Left},     {VkClear, PcKey::Center},  {VkRight, PcKey::Right},
        {VkEnd, PcKey::End},       {VkDown, PcKey::Down},     {VkNext, PcKey::PgDn},
        {VkInsert, PcKey::Ins},    {VkDelete, PcKey::Del},    {VkTab, PcKey::Tab},
        {VkMultiply, PcKey::PadStar}, {VkSubtract, PcKey::PadMinus}, {VkAdd, PcKey::PadPlus},
        {VkDivide, PcKey::PadSlash},
    };
    for (const Entry& e : entries) {
        if (e.Vk == vk) {
            key = e.Key;
            return true;
        }
    }
    if (vk == VkReturn && enhanced) {
        key = PcKey::PadEnter;
        return true;
    }
    return false;
}

// Alt with a key of the main block; 0: none.
uint8_t AltScan(uint16_t vk, uint16_t hardwareScan)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return PcAltScan(vk);
    switch (vk) {
    case VkOemMinus: return PcAltScan('-');
    case VkOemPlus: return PcAltScan('=');
    case VkBack: return PcAltScan(8);
    case VkReturn: return PcAltScan(13);
    case VkEscape: return PcAltScan(27);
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

// What a key press gives: a UTF-16 unit or a control code, or 0 with scan
// set; -1 for none.
int32_t PressCode(const KeyRecord& k, uint8_t& scan)
{
    const uint16_t vk = k.VirtualKey;
    const uint16_t ch = k.Char;
    if (IsModifierOnly(vk))
        return -1;
    if (vk == VkCancel)
        return 3;  // Ctrl-Break's own key
    const uint32_t state = k.State;
    const bool enhanced = (state & Enhanced) != 0;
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
        s = AltScan(vk, k.HardwareScan);
    if (s != 0) {
        scan = s;
        return 0;
    }
    if (vk == VkEscape)
        return 27;  // also where the console gives Esc no character
    return ch != 0 ? ch : -1;
}

} // namespace

RecordKeys KeyRecordReader::Keys(const KeyRecord& k)
{
    uint8_t scan = 0;
    int32_t code = -1;
    if (k.Down) {
        code = PressCode(k, scan);
        Charless = code < 0 && k.Char == 0;
        CharlessVk = k.VirtualKey;
    } else if (k.Char != 0 && (k.VirtualKey == VkMenu || (Charless && k.VirtualKey == CharlessVk))) {
        // Alt let go after Alt+number, or a key whose press had no character.
        code = k.Char;
        Charless = false;
    }
    if (code < 0)
        return RecordKeys{0, 0, 0};
    // A pair's halves join; a half without its partner is dropped.
    const uint32_t high = High;
    High = 0;
    uint32_t c = static_cast<uint32_t>(code);
    if (IsHighSurrogate(c)) {
        High = static_cast<uint16_t>(c);
        return RecordKeys{0, 0, 0};
    }
    if (IsLowSurrogate(c)) {
        if (high == 0)
            return RecordKeys{0, 0, 0};
        c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
    } else if (c >= 0x80 && c < 0xA0) {
        return RecordKeys{0, 0, 0};  // a C1 control is no key
    }
    const uint32_t times = k.Down && k.Repeat > 1 ? k.Repeat : 1u;
    return RecordKeys{c, scan, times};
}
