// Console key records as keystrokes, from any records in any order. Input:
// records of 7 bytes (flags, virtual key, the console's scan code, the
// character's two bytes, repeat count, state); flags bit 0 is key down, bit
// 1 Enhanced, and the state byte holds the Alt, Ctrl and Shift bits and the
// lock lights. Each result is checked against what the rule promises
// whatever it is given, and plain characters against a model.
#include <stddef.h>
#include <stdint.h>

#include <set>

#include "fuzz_check.h"
#include "platform/common/pc_keys.h"
#include "platform/windows/key_records.h"

namespace {

using namespace Rec;

// Every scan code a PC key gives when its code is 0.
std::set<uint8_t> PcScans()
{
    std::set<uint8_t> s{3};  // Ctrl-@
    for (int k = 0; k <= static_cast<int>(PcKey::PadEnter); ++k)
        for (const PcShift m : {PcShift::None, PcShift::Shift, PcShift::Ctrl, PcShift::Alt})
            s.insert(PcKeyScan(static_cast<PcKey>(k), m));
    for (uint32_t ch = 0; ch < 128; ++ch)
        s.insert(PcAltScan(ch));
    // Alt with the punctuation keys, by their place on the keyboard.
    for (const int place : {26, 27, 39, 40, 41, 43, 51, 52, 53})
        s.insert(static_cast<uint8_t>(place));
    s.erase(0);
    return s;
}

bool IsModifier(uint16_t vk)
{
    for (const uint16_t m : {VkShift, VkControl, VkMenu, VkCapital, VkNumLock, VkScroll, VkLWin,
                             VkRWin, VkLShift, VkRShift, VkLControl, VkRControl, VkLMenu, VkRMenu})
        if (vk == m)
            return true;
    return false;
}

bool IsCursorBlock(uint16_t vk)
{
    return (vk >= VkPrior && vk <= VkDown) || vk == VkInsert || vk == VkDelete || vk == VkClear;
}

// Keys the PC table names: they may give a scan code instead of a character.
bool IsTableKey(uint16_t vk, bool enhanced)
{
    return (vk >= VkF1 && vk <= VkF12) || IsCursorBlock(vk) || vk == VkTab ||
           vk == VkMultiply || vk == VkAdd || vk == VkSubtract || vk == VkDivide ||
           (vk == VkReturn && enhanced);
}

bool IsHigh(uint32_t u)
{
    return u >= 0xD800 && u < 0xDC00;
}

bool IsLow(uint32_t u)
{
    return u >= 0xDC00 && u < 0xE000;
}

// A unit that is a character of its own: no half of a pair, no C1 control.
bool IsWholeChar(uint32_t u)
{
    return u != 0 && !IsHigh(u) && !IsLow(u) && (u < 0x80 || u >= 0xA0);
}

// What the records before this one left: the first halves seen, and the
// last key pressed, if it gave nothing and had no character.
struct Before {
    std::set<uint32_t> Highs;
    bool Charless = false;
    uint16_t CharlessVk = 0;
};

void CheckRecord(KeyRecordReader& reader, const KeyRecord& k, Before& before,
                 const std::set<uint8_t>& scans)
{
    const RecordKeys r = reader.Keys(k);
    const bool alt = (k.State & (LeftAlt | RightAlt)) != 0;
    const bool ctrl = (k.State & (LeftCtrl | RightCtrl)) != 0;
    const bool enhanced = (k.State & Enhanced) != 0;
    const int charCode = IsWholeChar(k.Char) ? k.Char : -1;
    const Before was = before;
    if (IsHigh(k.Char))
        before.Highs.insert(k.Char);
    if (k.Down) {
        before.Charless = r.Times == 0 && k.Char == 0;
        before.CharlessVk = k.VirtualKey;
    }

    if (r.Times == 0) {
        CHECK(r.Code == 0 && r.Scan == 0);
    } else {
        // One key for each press the record stands for.
        CHECK(r.Times == (k.Down && k.Repeat > 1 ? k.Repeat : 1u));
        // A 0 always comes with a scan code a PC key has; a character never.
        if (r.Code == 0)
            CHECK(scans.count(r.Scan) == 1);
        else
            CHECK(r.Scan == 0);
        // A character is the record's own, or a pair's second half joined to
        // a first seen before, or Ctrl-Break's 3, or Esc's 27; never half a pair.
        const bool pair = IsLow(k.Char) && r.Code >= 0x10000 && r.Code < 0x110000 &&
                          ((r.Code - 0x10000) & 0x3FF) == k.Char - 0xDC00u &&
                          was.Highs.count(0xD800 + ((r.Code - 0x10000) >> 10)) == 1;
        if (r.Code != 0)
            CHECK(static_cast<int>(r.Code) == charCode || pair ||
                  (k.VirtualKey == VkCancel && r.Code == 3) ||
                  (k.VirtualKey == VkEscape && r.Code == 27));
        CHECK(r.Code < 0xD800 || r.Code > 0xDFFF);
    }

    if (!k.Down) {
        // A release gives a key only when Alt goes up after Alt+number, or
        // when the key's press gave nothing.
        if (r.Times > 0)
            CHECK(k.Char != 0 && r.Code != 0 &&
                  (k.VirtualKey == VkMenu || (was.Charless && was.CharlessVk == k.VirtualKey)));
        else if (k.VirtualKey == VkMenu && !IsHigh(k.Char) && !IsLow(k.Char))
            CHECK(charCode < 0);
        return;
    }
    if (IsModifier(k.VirtualKey))
        CHECK(r.Times == 0);
    if (k.VirtualKey == VkCancel)
        CHECK(r.Times > 0 && r.Code == 3);
    // A first half is held for the second.
    if (IsHigh(k.Char) && r.Times > 0 && r.Code != 0)
        CHECK(k.VirtualKey == VkCancel || k.VirtualKey == VkEscape);
    // Alt with a keypad key begins an Alt+number character: no key yet.
    if (IsCursorBlock(k.VirtualKey) && !enhanced && alt && !ctrl)
        CHECK(r.Times == 0);
    // Alt with the cursor block's own keys: their extended codes.
    if (IsCursorBlock(k.VirtualKey) && k.VirtualKey != VkClear && enhanced && alt && !ctrl)
        CHECK(r.Times > 0 && r.Code == 0);
    if (k.VirtualKey == '2' && ctrl && !alt)
        CHECK(r.Times > 0 && r.Code == 0 && r.Scan == 3);
    if (IsModifier(k.VirtualKey) || k.VirtualKey == VkCancel || k.VirtualKey == VkEscape ||
        IsTableKey(k.VirtualKey, enhanced))
        return;
    // A plain character, or one of AltGr (Ctrl and Alt), is typed as is.
    if ((!alt && !ctrl) || (alt && ctrl && k.Char != 0)) {
        if (charCode >= 0)
            CHECK(r.Times > 0 && static_cast<int>(r.Code) == charCode);
        else if (!IsLow(k.Char))
            CHECK(r.Times == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::set<uint8_t> scans = PcScans();
    KeyRecordReader reader;
    Before before;
    for (size_t at = 0; at + 7 <= size; at += 7) {
        const uint8_t* p = data + at;
        KeyRecord k;
        k.Down = (p[0] & 1) != 0;
        k.VirtualKey = p[1];
        k.HardwareScan = p[2];
        k.Char = static_cast<uint16_t>(p[3] | p[4] << 8);
        k.Repeat = p[5];
        // Right Alt, left Alt, right Ctrl, left Ctrl, Shift, Num Lock,
        // Scroll Lock, Caps Lock; then Enhanced.
        k.State = p[6] | ((p[0] & 2) != 0 ? Enhanced : 0u);
        CheckRecord(reader, k, before, scans);
    }
    return 0;
}
