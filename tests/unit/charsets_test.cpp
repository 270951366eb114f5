// The charset tables: which names find a set, and the two lookups agreeing.
#include <gtest/gtest.h>
#include <string.h>

#include "platform/common/charsets.h"
#include "platform/common/key_decoder.h"

namespace {

const Charset* Named(const char* name)
{
    return FindCharset(name, strlen(name));
}

TEST(Charsets, NamesComparedWithoutCaseDashOrUnderscore)
{
    const Charset* latin1 = Named("ISO-8859-1");
    ASSERT_NE(latin1, nullptr);
    for (const char* same : {"iso88591", "ISO_8859-1", "Latin1", "L1", "cp819"})
        EXPECT_EQ(Named(same), latin1) << same;
    for (const char* other : {"ISO-8859-15", "KOI8-R", "CP1251", "CP866", "IBM850"})
        EXPECT_NE(Named(other), nullptr) << other;
    EXPECT_NE(Named("ISO-8859-15"), latin1);
    // A prefix, a longer name and a name too long for any set find nothing.
    for (const char* none :
         {"", "ISO-8859", "ISO-8859-1X", "UTF-8", "latin", "x123456789012345678901234567890123"})
        EXPECT_EQ(Named(none), nullptr) << none;
}

TEST(Charsets, ByteOfEachCharacterGivesItBack)
{
    for (const char* name :
         {"ISO-8859-1", "ISO-8859-5", "KOI8-R", "KOI8-U", "CP1251", "CP1252", "CP866", "CP850"}) {
        const Charset* set = Named(name);
        ASSERT_NE(set, nullptr) << name;
        for (uint32_t b = 0; b < 256; ++b) {
            const uint32_t cp = CharsetChar(*set, static_cast<uint8_t>(b));
            if (cp != 0) {
                EXPECT_EQ(CharsetChar(*set, static_cast<uint8_t>(CharsetByte(*set, cp))), cp)
                    << name << " " << b;
            }
        }
        EXPECT_EQ(CharsetByte(*set, 0x263A), -1) << name;  // ☺ is in none of them
    }
    EXPECT_EQ(CharsetByte(*Named("KOI8-R"), 0x0434), 0xC4);  // д
    EXPECT_EQ(CharsetByte(*Named("CP1251"), 0x0434), 0xE4);
}

TEST(Charsets, KeyDecoderTakesOneByteFromTheTable)
{
    uint32_t chars[128] = {};
    chars[0xE9 - 0x80] = 0xE9;  // é
    const uint8_t e9[] = {0xE9, 'x'};
    const DecodedKey taken = DecodeKey(e9, 2, false, false, chars);
    EXPECT_EQ(taken.Consumed, 1u);
    EXPECT_EQ(taken.Code, 0xE9);
    const uint8_t c3a9[] = {0xC3, 0xA9};  // é in UTF-8: two bytes without a key here
    const DecodedKey refused = DecodeKey(c3a9, 2, false, false, chars);
    EXPECT_EQ(refused.Consumed, 1u);
    EXPECT_EQ(refused.Code, -1);
    const DecodedKey utf8 = DecodeKey(c3a9, 2, false, false, nullptr);
    EXPECT_EQ(utf8.Consumed, 2u);
    EXPECT_EQ(utf8.Code, 0xE9);
}

} // namespace
