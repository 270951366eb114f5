// The native stored text: UTF-8 cut at 80 columns between grapheme
// clusters, counted and searched in characters, upper-cased by Unicode.
#include <gtest/gtest.h>

#include <string>

#include "base/text80.h"

namespace {

// Every text built here has already gone through StoreText, so it is cut by the rules StoreTextCut
// checks; an expected value in the later tests can hold only what survives that cut.
Text80 Stored(const std::string& utf8)
{
    Text80 t;
    StoreText(t, reinterpret_cast<const uint8_t*>(utf8.data()), static_cast<uint32_t>(utf8.size()));
    return t;
}

std::string Bytes(const Text80& t)
{
    // Len counts bytes, not characters or columns, so the comparison is byte for byte over the
    // whole stored text.
    return std::string(reinterpret_cast<const char*>(t.Ch), t.Len);
}

std::string Times(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

struct CutCase {
    const char* Name;
    std::string In;
    std::string Kept;
};

class StoreTextCut : public testing::TestWithParam<CutCase> {};

TEST_P(StoreTextCut, KeepsWholeClustersWithinEightyColumns)
{
    EXPECT_EQ(Bytes(Stored(GetParam().In)), GetParam().Kept);
}

const std::string Cjk = "\xe7\xbb\xa7";    // 继, two columns
const std::string Acute = "\xcc\x81";      // U+0301, none
const std::string Heart = "\xe2\x99\xa5";  // ♥ U+2665, one
const std::string Emoji = "\xf0\x9f\x98\x80";  // 😀, two
const std::string Family =                 // 👨‍👩‍👧, one cluster of two columns
    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";

// The expected counts follow from columns, or from bytes where those run out first. One letter and
// 39 wide characters fill 1 + 78 = 79 columns, and a 40th would reach 81. A family counts 3 × 2 =
// 6 columns, so 13 fill 78 and a 14th would pass 80. A letter with five acutes is 1 + 5 × 2 = 11
// bytes in one column, so TextRoom / 11 whole clusters stay and the remainder of the division is
// left unused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreTextCut,
    testing::Values(
        CutCase{"AsciiCutAtEighty", Times("a", 100), Times("a", 80)},
        CutCase{"FiftyWideShowForty", Times(Cjk, 50), Times(Cjk, 40)},
        CutCase{"WideNeverHalvedAtColumnEighty", Times("a", 1).append(Times(Cjk, 40)),
                Times("a", 1).append(Times(Cjk, 39))},
        CutCase{"MarkAfterTheEightiethStaysOnIt", Times("a", 80).append(Acute).append("b"),
                Times("a", 80).append(Acute)},
        CutCase{"MarksFillNoColumns", Times(Times("x", 1).append(Acute), 85),
                Times(Times("x", 1).append(Acute), 80)},
        CutCase{"OneColumnSymbols", Times(Heart, 81), Times(Heart, 80)},
        CutCase{"EmojiFillTwo", Times(Emoji, 41), Times(Emoji, 40)},
        // Each part's columns count: a terminal that does not join them shows six.
        CutCase{"JoinedSequencesCountEachPart", Times(Family, 40), Times(Family, 13)},
        CutCase{"ClustersCutWholeWithinTheRoom", Times(Times("a", 1).append(Times(Acute, 5)), 80),
                Times(Times("a", 1).append(Times(Acute, 5)), TextRoom / 11)},
        CutCase{"ShortTextWhole", "Zażółć gęślą jaźń", "Zażółć gęślą jaźń"}),
    [](const testing::TestParamInfo<CutCase>& p) { return std::string(p.param.Name); });

TEST(Text80, CountsAndFindsCharacters)
{
    // Nine characters in 15 bytes, so a count or position taken in bytes would show. Positions
    // start at 1, which leaves 0 to mean not found.
    const Text80 t = Stored("да-нет ä?");
    EXPECT_EQ(Length(t), 9u);
    EXPECT_EQ(KeyPos(0x0434, t), 1u);  // д
    EXPECT_EQ(KeyPos('-', t), 3u);
    EXPECT_EQ(KeyPos(0x00E4, t), 8u);  // ä
    EXPECT_EQ(KeyPos('?', t), 9u);
    EXPECT_EQ(KeyPos(0x0414, t), 0u);  // Д is not д
    EXPECT_EQ(t.Last(), static_cast<Char>('?'));
    EXPECT_EQ(Stored("ж").Last(), 0x0436u);
    // An empty text has no last character and answers 0.
    EXPECT_EQ(Stored("").Last(), 0u);
}

TEST(Text80, SubTextTakesCharacters)
{
    // Start and count are in characters: the space is 1, the quote 2, and the 11 characters from 3
    // on stop before the closing quote.
    EXPECT_EQ(Bytes(SubText(Stored(" \"Продолжить?\""), 3, 11)), "Продолжить?");
    // Asking for more than is left gives what there is; a start past the end, as on the next line,
    // gives an empty text.
    EXPECT_EQ(Bytes(SubText(Stored("äöü"), 2, 5)), "öü");
    EXPECT_EQ(Bytes(SubText(Stored("äöü"), 4, 1)), "");
}

TEST(Text80, UpCaseKeysMapsEveryLetter)
{
    // The two length changes cancel out, so only the bytes between and after them show whether the
    // text was moved correctly.
    Text80 t = Stored("дaσäıɐß1?");
    UpCaseKeys(t);
    // ı becomes one byte shorter, ɐ one longer; ß has no simple upper case.
    EXPECT_EQ(Bytes(t), "ДAΣÄIⱯß1?");
    EXPECT_EQ(UpCaseKey(0x0434), 0x0414u);
    EXPECT_EQ(UpCaseKey('q'), static_cast<Char>('Q'));
}

TEST(Text80, JoinedTextStoredByColumns)
{
    Text255 joined;
    // Append adds after the Len bytes already there, so Len has to be set before the first call.
    joined.Len = 0;
    Append(joined, Stored(Times(Cjk, 30)));
    Append(joined, static_cast<Char>(' '));
    Append(joined, Stored(Times(Cjk, 30)));
    Text80 t;
    // The joined text has 60 + 1 + 60 = 121 columns and is cut only here: 60 + 1 + 9 × 2 = 79, and
    // a tenth wide character would need column 81.
    StoreText(t, joined);
    EXPECT_EQ(Bytes(t), Times(Cjk, 30).append(" ").append(Times(Cjk, 9)));
    EXPECT_FALSE(TextFull(t));  // 79 columns: one more fits
    EXPECT_TRUE(TextFull(Stored(Times("a", 80))));
    EXPECT_TRUE(TextFull(Stored(Times(Cjk, 40))));
}

} // namespace
