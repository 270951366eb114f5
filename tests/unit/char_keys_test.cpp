// Character keys from a UTF-8 terminal: a character is one key however its
// bytes arrive, and the marks sent with it join it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_feed.h"

namespace {

using fake::Bytes;
using Case = fake::KeyStreamCase;

TEST(CharKeys, EachCharacterIsOneKey)
{
    const std::vector<Case> cases = {
        {"Cyrillic", {Bytes("\xd0\xb4" "y")}, {0x434, 'y'}},
        {"CJK", {Bytes("\xe6\x98\xaf")}, {0x662F}},
        {"emoji", {Bytes("\xf0\x9f\x98\x80")}, {0x1F600}},
        {"split across reads", {Bytes("\xf0\x9f"), Bytes("\x98"), Bytes("\x80")}, {0x1F600}},
        {"a pause between its halves drops them", {Bytes("\xd0", true), Bytes("\xb4" "y")}, {'y'}},
        {"a C1 control is no key", {Bytes("\xc2\x85y")}, {'y'}},
        {"a heart is not Ctrl-C", {Bytes("\xe2\x99\xa5")}, {0x2665}},
        {"a letter that is no mark stays a key", {Bytes("a\xd0\xb4")}, {'a', 0x434}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::ReadKeyCodes(c.Typed), c.Want) << c.What;
}

TEST(CharKeys, MarksSentWithACharacterJoinIt)
{
    const std::vector<Case> cases = {
        {"composed", {Bytes("e\xcc\x81")}, {0xE9}},
        {"composed, then the next key", {Bytes("e\xcc\x81y")}, {0xE9, 'y'}},
        {"marks in any order", {Bytes("e\xcc\x82\xcc\xa3")}, {0x1EC7}},
        {"a mark without a composed form is dropped", {Bytes("x\xcc\x81y")}, {'x', 'y'}},
        {"only the part that composes is kept", {Bytes("e\xcc\x81\xcc\xa3")}, {0x1EB9}},
        {"emoji and its presentation selector", {Bytes("\xe2\x9d\xa4\xef\xb8\x8f")}, {0x2764}},
        {"a mark split across reads", {Bytes("e\xcc"), Bytes("\x81")}, {0xE9}},
        // A mark that comes after a pause was not sent with the key.
        {"after a pause, a key of its own", {Bytes("e", true), Bytes("\xcc\x81")}, {'e', 0x301}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::ReadKeyCodes(c.Typed), c.Want) << c.What;
}

// Keys sent as their code (CSI u): any character, Shift upper-casing any
// letter.
TEST(CharKeys, CodedKeysAreCharacters)
{
    const std::vector<Case> cases = {
        {"Cyrillic", {Bytes("\x1b[1076u")}, {0x434}},
        {"Shift upper-cases", {Bytes("\x1b[1076;2u")}, {0x414}},
        {"a surrogate is no key", {Bytes("\x1b[55357uy")}, {'y'}},
        {"beyond Unicode is no key", {Bytes("\x1b[1114112uy")}, {'y'}},
        {"a C1 control is no key", {Bytes("\x1b[133uy")}, {'y'}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fake::ReadKeyCodes(c.Typed), c.Want) << c.What;
}

} // namespace
