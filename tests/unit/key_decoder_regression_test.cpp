// Key streams that once came out wrong, found by fuzzing the key decoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feed.h"

namespace {

using fake::Bytes;
using Case = fake::KeyStreamCase;

// A sequence longer than the decoder waits for (32 bytes) used to lose its
// head only: the rest, digits and the final ~, came out as typed keys.
const std::string LongHead = "\x1b[" + std::string(30, '0');

TEST(KeyDecoderRegression, OverlongSequenceIsDroppedWhole)
{
    const std::vector<Case> cases = {
        {"final byte right after the limit", {Bytes(LongHead + "~y")}, {'y'}},
        {"parameters well past the limit",
         {Bytes("\x1b[" + std::string(80, '1') + ";5~n")},
         {'n'}},
        {"rest arriving in pieces", {Bytes(LongHead), Bytes("12"), Bytes("3;4~"), Bytes("y")}, {'y'}},
        {"more than the read buffer holds at once",
         {Bytes("\x1b[" + std::string(300, '9') + "Ay")},
         {'y'}},
        // Ending the drop must not eat what follows the sequence.
        {"a pause ends it", {Bytes(LongHead, true), Bytes("5")}, {'5'}},
        {"an Esc starts anew", {Bytes(LongHead + "\x1b[A")}, {0, 72}},
        {"Ctrl-C ends it and stays", {Bytes(LongHead + "\x03" "7")}, {3, '7'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::ReadKeyCodes(c.Typed), c.Want) << c.What;
}

// An old X10 mouse report (ESC [ M and three bytes) used to lose its head
// only, its three bytes arriving as keys; CSI u and modifyOtherKeys keys
// were dropped, so Ctrl-C could not end PLYN.
TEST(KeyDecoderRegression, MouseReportsAndCodedKeys)
{
    const std::vector<Case> cases = {
        {"mouse report", {Bytes("\x1b[M !\"y")}, {'y'}},
        {"mouse report with control bytes", {Bytes("\x1b[M\x03\x7f\x1by")}, {'y'}},
        {"mouse report cut by a pause", {Bytes("\x1b[M ", true), Bytes("y")}, {'y'}},
        {"mouse report in pieces", {Bytes("\x1b[M"), Bytes(" !"), Bytes("\"y")}, {'y'}},
        {"Ctrl-C as CSI u", {Bytes("\x1b[99;5u")}, {3}},
        {"Ctrl-C as modifyOtherKeys", {Bytes("\x1b[27;5;99~")}, {3}},
        {"Ctrl-Shift-C is Ctrl-C, as on the PC", {Bytes("\x1b[99;6u")}, {3}},
        {"plain n as CSI u", {Bytes("\x1b[110u")}, {'n'}},
        {"Esc as CSI u", {Bytes("\x1b[27u")}, {27}},
        {"Backspace as CSI u", {Bytes("\x1b[127u")}, {8}},
        {"a release is no key", {Bytes("\x1b[110;1:3uy")}, {'y'}},
        {"a repeat is a key", {Bytes("\x1b[110;1:2u")}, {'n'}},
        {"a code beyond code page 437", {Bytes("\x1b[8364uy")}, {8364, 'y'}},
        {"modified cursor key with an event type", {Bytes("\x1b[1;5:1A")}, {0, 141}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::ReadKeyCodes(c.Typed), c.Want) << c.What;
}

} // namespace
