// Console key records read in order: characters that take more than one
// record, or come only at a key's release. Plain code, so it runs here.
#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/key_records.h"

namespace {

using namespace Rec;

KeyRecord Down(uint16_t vk, uint16_t ch, uint32_t state = 0) { return {true, 1, vk, 0, ch, state}; }
KeyRecord Up(uint16_t vk, uint16_t ch, uint32_t state = 0) { return {false, 1, vk, 0, ch, state}; }

// A key typed as consoles send it: pressed and let go, the character in both.
std::vector<KeyRecord> Typed(uint16_t vk, uint16_t ch, uint32_t state = 0)
{
    return {Down(vk, ch, state), Up(vk, ch, state)};
}

std::vector<KeyRecord> operator+(std::vector<KeyRecord> a, const std::vector<KeyRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Case {
    const char* What;
    std::vector<KeyRecord> Records;
    std::vector<Char> Want;  // the characters given, in order
};

constexpr uint16_t VkPacket = 0xE7;  // a character sent by an input method
constexpr uint16_t VkNumpad1 = 0x61, VkNumpad3 = 0x63;

TEST(KeyRecords, CharactersAcrossRecords)
{
    const std::vector<Case> cases = {
        {"a letter once, not again at its release", Typed('A', 'a'), {'a'}},
        {"Cyrillic", Typed(0xBA, 0x434), {0x434}},
        {"a surrogate pair", Typed(VkPacket, 0xD83D) + Typed(VkPacket, 0xDE00), {0x1F600}},
        {"a second half alone is dropped", Typed(VkPacket, 0xDE00) + Typed('Y', 'y'), {'y'}},
        {"a first half alone is dropped", Typed(VkPacket, 0xD83D) + Typed('Y', 'y'), {'y'}},
        {"AltGr's letter", Typed('L', 0x142, LeftCtrl | RightAlt), {0x142}},
        {"AltGr's euro", Typed('E', 0x20AC, LeftCtrl | RightAlt), {0x20AC}},
        {"Alt and the keypad: the character as Alt goes up",
         {Down(VkMenu, 0, LeftAlt), Down(VkNumpad1, 0, LeftAlt), Up(VkNumpad1, 0, LeftAlt),
          Down(VkNumpad3, 0, LeftAlt), Up(VkNumpad3, 0, LeftAlt), Up(VkMenu, 0x142)},
         {0x142}},
        {"a character only at the release", {Down('K', 0), Up('K', 0x436)}, {0x436}},
        {"a release of another key brings none", {Down('K', 0), Up('J', 0x436)}, {}},
        {"a C1 control is no key", Typed(0, 0x85) + Typed('Y', 'y'), {'y'}},
    };
    for (const Case& c : cases) {
        KeyRecordReader reader;
        std::vector<Char> got;
        for (const KeyRecord& k : c.Records) {
            const RecordKeys keys = reader.Keys(k);
            for (uint32_t i = 0; i < keys.Times; ++i)
                got.push_back(keys.Code);
        }
        EXPECT_EQ(got, c.Want) << c.What;
    }
}

} // namespace
