#include "platform/common/pc_keys.h"

namespace {

// Scan codes by shift state: none, Shift, Ctrl, Alt. Shift changes no
// cursor key; a 0 is the key's character or no key (see PcKeyScan).
struct Row {
    uint8_t Scan[4];
};

const Row Rows[] = {
    {{59, 84, 94, 104}},   {{60, 85, 95, 105}},   {{61, 86, 96, 106}},   {{62, 87, 97, 107}},
    {{63, 88, 98, 108}},   {{64, 89, 99, 109}},   {{65, 90, 100, 110}},  {{66, 91, 101, 111}},
    {{67, 92, 102, 112}},  {{68, 93, 103, 113}},  {{133, 135, 137, 139}}, {{134, 136, 138, 140}},
    // Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del
    {{71, 71, 119, 151}},  {{72, 72, 141, 152}},  {{73, 73, 132, 153}},  {{75, 75, 115, 155}},
    {{76, 76, 143, 0}},    {{77, 77, 116, 157}},  {{79, 79, 117, 159}},  {{80, 80, 145, 160}},
    {{81, 81, 118, 161}},  {{82, 82, 146, 162}},  {{83, 83, 147, 163}},
    // Tab, then the keypad's * - + / and Enter
    {{0, 15, 148, 165}},
    {{0, 0, 150, 55}},     {{0, 0, 142, 74}},     {{0, 0, 144, 78}},     {{0, 0, 149, 164}},
    {{0, 0, 0, 166}},
};
static_assert(sizeof Rows / sizeof Rows[0] == static_cast<unsigned>(PcKey::PadEnter) + 1);

} // namespace

PcShift RankShifts(bool shift, bool ctrl, bool alt)
{
    if (alt)
        return PcShift::Alt;
    if (ctrl)
        return PcShift::Ctrl;
    return shift ? PcShift::Shift : PcShift::None;
}

uint8_t PcKeyScan(PcKey key, PcShift s)
{
    return Rows[static_cast<unsigned>(key)].Scan[static_cast<unsigned>(s)];
}

uint8_t PcAltScan(uint32_t ch)
{
    // The letter keys, A to Z.
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // The other keys of the main block, each typing the character above it
    // or, with Shift, the one below.
    static const char plain[] = "1234567890-=[];'`\\,./";
    static const char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
    static const uint8_t scans[] = {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                                    131, 26,  27,  39,  40,  41,  43,  51,  52,  53};
    static_assert(sizeof plain == sizeof scans + 1 && sizeof shifted == sizeof plain);
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return letters[(ch | 0x20) - 'a'];
    for (uint32_t i = 0; i < sizeof scans; ++i)
        if (ch == static_cast<uint8_t>(plain[i]) || ch == static_cast<uint8_t>(shifted[i]))
            return scans[i];
    switch (ch) {
    case 27: return 1;
    case 8: case 127: return 14;
    case 13: return 28;
    default: return 0;
    }
}
