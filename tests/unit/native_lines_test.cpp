// The native text rules of the line reader wherever a buffer refill falls:
// each file is read with every buffer size from 1 to 400 bytes, so a CR LF,
// a character and the 320 bytes gathered for a line are split at every
// place; and with raw reads of every size and of one and three bytes, so a
// byte-order mark, a UTF-16 code unit and a surrogate pair are split too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/platform.h"

namespace {

std::string Times(int n, const std::string& s)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

// The file in UTF-16 with its mark, little- or big-endian.
std::string Utf16(const std::u16string& text, bool bigEndian = false)
{
    std::string r = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : text) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        r += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return r;
}

const std::string Mark8 = "\xEF\xBB\xBF";

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;  // as code page 437 codes
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case Cases[] = {
    {"LineEnds", "a\nb\r\nc\rd\n\r\r\ne", {"a", "b", "c", "d", "", "", "e"}},
    {"Utf8ToCodes", "K\xC3\xB6ln \xE2\x82\xAC\n", {"K\x94ln ?"}},
    // 80 characters of four bytes fill the 320 bytes gathered: still UTF-8.
    {"EightyFourByteCharacters", Times(81, "\xF0\x9F\x98\x80") + "\nz", {std::string(80, '?'), "z"}},
    {"InvalidWithinEightyCharacters", Times(79, "\xC3\xA4") + "\xC3\n", {Times(40, "\xC3\xA4")}},
    {"InvalidAfterEightyCharacters", Times(80, "\xC3\xA4") + "\xC3\n", {std::string(80, '\x84')}},
    {"SubInASkippedTail", std::string(400, 'x') + "\x1A\n", {std::string(80, 'x')}},
    {"CrThenSub", "one\r\x1A", {"one"}},
    {"CrAtTheEnd", "one\r", {"one"}},
    // Byte-order marks: only one at the very start counts.
    {"Utf8MarkSkipped", Mark8 + "one\ntwo", {"one", "two"}},
    {"Utf8MarkAlone", Mark8, {}},
    {"Utf8MarkLaterIsACharacter", "a\n" + Mark8 + "b", {"a", "?b"}},
    {"Utf8MarkCutShortIsBytes", "\xEF\xBBx\n", {"\xEF\xBBx"}},
    {"Utf16LeCrLf", Utf16(u"one\r\ntwo\r\n"), {"one", "two"}},
    {"Utf16BeLfAndCr", Utf16(u"a\nb\rc\r\n", true), {"a", "b", "c"}},
    {"Utf16LeCharacters", Utf16(u"K\u00F6ln \u20AC"), {"K\x94ln ?"}},
    {"Utf16BeCharacters", Utf16(u"K\u00F6ln \u20AC", true), {"K\x94ln ?"}},
    {"Utf16MarkAlone", Utf16(u""), {}},
    {"Utf16PairIsOneCharacter", Utf16(u"a\U0001F600b"), {"a?b"}},
    {"Utf16LoneSurrogates", Utf16({0xDC00, 'x', 0xD800, 'y', 0xD800, 0xD800, 0xDC00}), {"?x?y??"}},
    {"Utf16HighSurrogateAtTheEnd", Utf16({'a', 0xD83D}), {"a?"}},
    {"Utf16OddLastByte", Utf16(u"ab") + "c", {"ab?"}},
    {"Utf16OddLastByteAfterALineEnd", Utf16(u"ab\r\n") + "c", {"ab", "?"}},
    {"Utf16SubEndsTheText", Utf16(u"one\r\ntwo\x1Athree\r\n"), {"one", "two"}},
    {"Utf16LongLineCut", Utf16(std::u16string(100, 'x') + u"\r\nnext"), {std::string(80, 'x'), "next"}},
    {"Utf16LongLineOfUmlautsCut", Utf16(std::u16string(85, u'\u00E4') + u"\nnext"),
     {std::string(80, '\x84'), "next"}},
    // A byte order mark in the middle of UTF-16 is a character too.
    {"Utf16MarkLaterIsACharacter", Utf16(u"a\uFEFFb"), {"a?b"}},
    // Decomposed letters.
    {"NfdLetters", "e\u0301 A\u030A u\u0308 n\u0303 C\u0327", {"\x82 \x8F \x81 \xA4 \x80"}},
    {"Utf16NfdLetters", Utf16(u"e\u0301A\u030A", true), {"\x82\x8F"}},
    {"MarkWithoutComposedLetter", "x\u0301 e\u0301\u0301 \u0308a", {"x? \x82? ?a"}},
    {"PrecomposedTakesNoMark", "\u00E9\u0301", {"\x82?"}},
    {"MarkAfterTheEightiethLetterJoinsIt", std::string(79, 'x') + "e\u0301zz\n",
     {std::string(79, 'x') + "\x82"}},
    {"MarkAfterEightyCharactersWithoutComposition", std::string(80, 'x') + "\u0301\n", {std::string(80, 'x')}},
    {"EightyComposedLettersKept", Times(85, "e\u0301") + "\nz", {std::string(80, '\x82'), "z"}},
    {"EightyFourByteCharactersThenALetterAndMark", Times(79, "\xF0\x9F\x98\x80") + "e\u0301\n",
     {std::string(79, '?') + "\x82"}},
};

class NativeLines : public testing::TestWithParam<Case> {};

TEST_P(NativeLines, EveryBufferAndReadSize)
{
    const Case& c = GetParam();
    for (uint32_t size = 1; size <= 400; ++size) {
        fake::Reset();
        fake::SetFile("F", c.bytes);
        fake::SetBufferSize(size);
        // Raw reads of the buffer's size, then of 1 and 3 bytes, in turn.
        fake::SetReadSizes({size, 1, 3});
        fake::SetNativeText(true);
        Text80 name;
        StoreText(name, "F");
        ASSERT_EQ(OpenText(name), 0);
        std::vector<std::string> lines;
        for (bool end = false; AtEnd(end) == 0 && !end;) {
            Text80 line;
            ASSERT_EQ(ReadLine80(line), 0);
            lines.emplace_back(reinterpret_cast<const char*>(line.Ch), line.Len);
        }
        EXPECT_EQ(lines, c.lines) << "buffer of " << size;
        CloseText();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeLines, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
