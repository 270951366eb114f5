// Modified keys from a terminal give the PC enhanced keyboard's codes, the
// codes PLYN.COM reads from the BIOS and PLYN.EXE maps from key records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feed.h"

namespace {

struct KeyCase {
    const char* Name;
    std::string Typed;  // arrives at once; a pause follows
    std::vector<int> Want;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }

// ReadKey's codes: 0 then the scan code for an extended key.
std::vector<int> Ext(int scan) { return {0, scan}; }

const KeyCase Cases[] = {
    // Each modifier on its own (xterm's parameter: 2 Shift, 3 Alt, 5 Ctrl).
    {"ShiftF1", "\x1b[1;2P", Ext(84)}, {"CtrlF1", "\x1b[1;5P", Ext(94)},
    {"AltF1", "\x1b[1;3P", Ext(104)}, {"ShiftF4", "\x1b[1;2S", Ext(87)},
    {"ShiftF5", "\x1b[15;2~", Ext(88)}, {"CtrlF10", "\x1b[21;5~", Ext(103)},
    {"AltF10", "\x1b[21;3~", Ext(113)}, {"F11", "\x1b[23~", Ext(133)},
    {"ShiftF11", "\x1b[23;2~", Ext(135)}, {"CtrlF11", "\x1b[23;5~", Ext(137)},
    {"AltF12", "\x1b[24;3~", Ext(140)},
    {"CtrlUp", "\x1b[1;5A", Ext(141)}, {"AltUp", "\x1b[1;3A", Ext(152)},
    {"CtrlDown", "\x1b[1;5B", Ext(145)}, {"AltDown", "\x1b[1;3B", Ext(160)},
    {"CtrlRight", "\x1b[1;5C", Ext(116)}, {"AltRight", "\x1b[1;3C", Ext(157)},
    {"CtrlLeft", "\x1b[1;5D", Ext(115)}, {"AltLeft", "\x1b[1;3D", Ext(155)},
    {"CtrlHome", "\x1b[1;5H", Ext(119)}, {"AltHome", "\x1b[1;3H", Ext(151)},
    {"CtrlEnd", "\x1b[1;5F", Ext(117)}, {"AltEnd", "\x1b[1;3F", Ext(159)},
    {"CtrlPgUp", "\x1b[5;5~", Ext(132)}, {"AltPgUp", "\x1b[5;3~", Ext(153)},
    {"CtrlPgDn", "\x1b[6;5~", Ext(118)}, {"AltPgDn", "\x1b[6;3~", Ext(161)},
    {"CtrlIns", "\x1b[2;5~", Ext(146)}, {"AltIns", "\x1b[2;3~", Ext(162)},
    {"CtrlDel", "\x1b[3;5~", Ext(147)}, {"AltDel", "\x1b[3;3~", Ext(163)},
    {"CtrlHomeVt220", "\x1b[1;5~", Ext(119)},
    // Shift changes no cursor key on the PC.
    {"ShiftUp", "\x1b[1;2A", Ext(72)}, {"ShiftIns", "\x1b[2;2~", Ext(82)},
    {"ShiftDel", "\x1b[3;2~", Ext(83)},
    // The keypad's 5 without Num Lock; Alt with it has no code.
    {"Center", "\x1b[E", Ext(76)}, {"CenterLinux", "\x1b[G", Ext(76)},
    {"CtrlCenter", "\x1b[1;5E", Ext(143)}, {"AltCenterIsNone", "\x1b[1;3Ey", {'y'}},

    // Several held: Alt before Ctrl before Shift.
    {"ShiftAltF1", "\x1b[1;4P", Ext(104)}, {"CtrlShiftF1", "\x1b[1;6P", Ext(94)},
    {"CtrlAltUp", "\x1b[1;7A", Ext(152)}, {"AllThreeF12", "\x1b[24;8~", Ext(140)},
    {"CtrlShiftDel", "\x1b[3;6~", Ext(147)},
    // Caps Lock and Num Lock do not count; Meta and Super have no PC code.
    {"CtrlF1WithNumLock", "\x1b[1;133P", Ext(94)},
    {"MetaF1IsNone", "\x1b[1;9Py", {'y'}}, {"HyperUpIsNone", "\x1b[1;17Ay", {'y'}},
    {"ReleaseIsNone", "\x1b[1;5:3Ay", {'y'}},

    // SS3 forms, plain and with a modifier (ESC O 2 P, ESC O 1 ; 2 P).
    {"F1Ss3", "\x1bOP", Ext(59)}, {"ShiftF1Ss3", "\x1bO2P", Ext(84)},
    {"CtrlF2Ss3", "\x1bO5Q", Ext(95)}, {"AltF4Ss3Fields", "\x1bO1;3S", Ext(107)},
    {"CtrlUpSs3", "\x1bO5A", Ext(141)},

    // Tab.
    {"ShiftTab", "\x1b[Z", Ext(15)}, {"CtrlShiftTab", "\x1b[1;6Z", Ext(148)},
    {"CtrlTabCoded", "\x1b[9;5u", Ext(148)}, {"AltTabCoded", "\x1b[27;3;9~", Ext(165)},
    {"ShiftTabCoded", "\x1b[9;2u", Ext(15)},

    // The application keypad.
    {"KeypadDigits",
     "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
     {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
    {"KeypadOperators", "\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo\x1bOX",
     {'*', '+', ',', '-', '.', '/', '='}},
    {"KeypadEnter", "\x1bOM", {13}}, {"CtrlKeypadEnter", "\x1bO5M", {10}},
    {"AltKeypadEnter", "\x1bO3M", Ext(166)}, {"CtrlKeypadStar", "\x1bO5j", Ext(150)},
    {"CtrlKeypadMinus", "\x1bO5m", Ext(142)}, {"CtrlKeypadPlus", "\x1bO5k", Ext(144)},
    {"AltKeypadSlash", "\x1bO3o", Ext(164)}, {"ShiftKeypadDigit", "\x1bO2t", {'4'}},

    // ESC before a key is Alt; ESC ESC before anything but a sequence is Esc.
    {"AltY", "\x1by", Ext(21)}, {"AltShiftY", "\x1bY", Ext(21)},
    {"AltDigit", "\x1b" "1", Ext(120)}, {"AltZero", "\x1b" "0", Ext(129)},
    {"AltMinus", "\x1b-", Ext(130)}, {"AltEquals", "\x1b=", Ext(131)},
    {"AltShiftDigit", "\x1b!", Ext(120)}, {"AltSemicolon", "\x1b;", Ext(39)},
    {"AltSpaceIsNone", "\x1b y", {'y'}},
    {"EscEscThenKey", "\x1b\x1by", {27, 'y'}}, {"EscEscAlone", "\x1b\x1b", {27}},
    {"EscEscThenCtrlC", "\x1b\x1b\x03", {27, 3}},
    {"EscEscEscThenKey", "\x1b\x1b\x1by", {27, 0, 21}},
    {"AltUpPrefixed", "\x1b\x1b[A", Ext(152)}, {"AltF1PrefixedSs3", "\x1b\x1bOP", Ext(104)},
    {"AltCtrlUpPrefixed", "\x1b\x1b[1;5A", Ext(152)}, {"AltF5Prefixed", "\x1b\x1b[15~", Ext(108)},
    {"AltCodedPrefixed", "\x1b\x1b[121u", Ext(21)},
    {"AltUnknownPrefixedIsNone", "\x1b\x1b[99~y", {'y'}},

    // Keys sent as codes (CSI u, modifyOtherKeys) with Alt, Ctrl and Shift.
    {"AltYCoded", "\x1b[121;3u", Ext(21)}, {"AltYModifyOtherKeys", "\x1b[27;3;121~", Ext(21)},
    {"CtrlAltYCoded", "\x1b[121;7u", Ext(21)}, {"AltDigitCoded", "\x1b[50;3u", Ext(121)},
    {"AltEscCoded", "\x1b[27;3u", Ext(1)}, {"AltBackspaceCoded", "\x1b[127;3u", Ext(14)},
    {"AltEnterCoded", "\x1b[13;3u", Ext(28)}, {"AltEuroIsNone", "\x1b[8364;3uy", {'y'}},
    {"ShiftLetterCoded", "\x1b[97;2u", {'A'}}, {"ShiftSymbolCoded", "\x1b[27;2;33~", {'!'}},
    {"CtrlBracketCoded", "\x1b[91;5u", {27}}, {"CtrlEnterCoded", "\x1b[13;5u", {10}},
    {"CtrlBackspaceCoded", "\x1b[127;5u", {127}}, {"CtrlTwoCoded", "\x1b[50;5u", Ext(3)},
    {"CtrlDigitIsNone", "\x1b[49;5uy", {'y'}}, {"CtrlShiftLetterCoded", "\x1b[97;6u", {1}},
};

class ModifiedKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ModifiedKeys, GiveThePcCodes)
{
    const KeyCase& c = GetParam();
    const std::vector<uint8_t> bytes(c.Typed.begin(), c.Typed.end());
    EXPECT_EQ(fake::ReadKeyCodes({fake::Arrival{bytes, true}}), c.Want);
}

INSTANTIATE_TEST_SUITE_P(Keys, ModifiedKeys, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<KeyCase>& p) { return p.param.Name; });

} // namespace
