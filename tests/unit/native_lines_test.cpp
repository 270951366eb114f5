// The native text rules of the line reader wherever a buffer refill falls:
// each file is read with every buffer size from 1 to 400 bytes and a few
// beyond, so a CR LF, a character and the bytes gathered for a line are
// split at every place; and with raw reads of every size and of one and three bytes, so a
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
    std::vector<std::string> lines;  // in UTF-8
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::string Emoji = "\U0001F600";  // two columns
const std::string Cjk = "\u4E2D";        // two columns

const Case Cases[] = {
    {"LineEnds", "a\nb\r\nc\rd\n\r\r\ne", {"a", "b", "c", "d", "", "", "e"}},
    {"Utf8Kept", "K\xC3\xB6ln \xE2\x82\xAC \u0142\u00F3d\u017A \u03A3\u03C3 \u0434\u0430 \u0153\n",
     {"K\xC3\xB6ln \xE2\x82\xAC \u0142\u00F3d\u017A \u03A3\u03C3 \u0434\u0430 \u0153"}},
    {"ControlsKeptAsCodes", "a\x01\x7F\x1B[b\n", {"a\x01\x7F\x1B[b"}},
    // Columns, not characters or bytes, are cut at 80.
    {"FiftyCjkShowForty", Times(50, Cjk) + "\nz", {Times(40, Cjk), "z"}},
    {"EmojiCutAtEightyColumns", Times(81, Emoji) + "\nz", {Times(40, Emoji), "z"}},
    {"WideCharacterNeverSplit", std::string(79, 'x') + Cjk + "\n" + std::string(78, 'x') + Cjk + "y\n",
     {std::string(79, 'x'), std::string(78, 'x') + Cjk}},
    {"MarkAfterTheEightiethCharacterStaysOnIt", std::string(80, 'x') + "\u0301y\n",
     {std::string(80, 'x') + "\u0301"}},
    {"EmojiThenALetterAndMark", Times(39, Emoji) + "e\u0301zz\n", {Times(39, Emoji) + "\u00E9z"}},
    // A cluster beyond the room of a text is left out whole.
    {"ClusterBeyondTheRoom", "ab" + Times(300, "\u0301") + "\n", {"a"}},
    // What is not UTF-8 counts only within the kept part; there the line is
    // code page 437 bytes.
    {"InvalidWithinTheKeptPart", Times(79, "\xC3\xA4") + "\xC3\n", {Times(40, "\u251C\u00F1")}},
    {"InvalidAfterTheKeptPart", Times(80, "\xC3\xA4") + "\xC3\n", {Times(80, "\xC3\xA4")}},
    {"InvalidAfterFortyWideCharacters", Times(40, Cjk) + "\xFF\n", {Times(40, Cjk)}},
    {"InvalidInALongLine", "ab\xFF" + std::string(200, 'x') + "\n", {"ab\u00A0" + std::string(77, 'x')}},
    {"InvalidKeepsControls", "\x01\x7F\x80\n", {"\x01\x7F\u00C7"}},
    {"SubInASkippedTail", std::string(400, 'x') + "\x1A\n", {std::string(80, 'x')}},
    {"SubBeyondTheGatheredBytes", Times(700, "\xC3\xA4") + "\x1A\n", {Times(80, "\xC3\xA4")}},
    {"CrThenSub", "one\r\x1A", {"one"}},
    {"CrAtTheEnd", "one\r", {"one"}},
    // Byte-order marks: only one at the very start counts.
    {"Utf8MarkSkipped", Mark8 + "one\ntwo", {"one", "two"}},
    {"Utf8MarkAlone", Mark8, {}},
    {"Utf8MarkLaterIsACharacter", "a\n" + Mark8 + "b", {"a", Mark8 + "b"}},
    {"Utf8MarkCutShortIsBytes", "\xEF\xBBx\n", {"\u2229\u2557x"}},
    {"Utf16LeCrLf", Utf16(u"one\r\ntwo\r\n"), {"one", "two"}},
    {"Utf16BeLfAndCr", Utf16(u"a\nb\rc\r\n", true), {"a", "b", "c"}},
    {"Utf16LeCharacters", Utf16(u"K\u00F6ln \u20AC"), {"K\u00F6ln \u20AC"}},
    {"Utf16BeCharacters", Utf16(u"K\u00F6ln \u20AC", true), {"K\u00F6ln \u20AC"}},
    {"Utf16MarkAlone", Utf16(u""), {}},
    {"Utf16PairIsOneCharacter", Utf16(u"a\U0001F600b"), {"a" + Emoji + "b"}},
    {"Utf16LoneSurrogates", Utf16({0xDC00, 'x', 0xD800, 'y', 0xD800, 0xD800, 0xDC00}), {"?x?y?\U00010000"}},
    {"Utf16HighSurrogateAtTheEnd", Utf16({'a', 0xD83D}), {"a?"}},
    {"Utf16OddLastByte", Utf16(u"ab") + "c", {"ab?"}},
    {"Utf16OddLastByteAfterALineEnd", Utf16(u"ab\r\n") + "c", {"ab", "?"}},
    {"Utf16SubEndsTheText", Utf16(u"one\r\ntwo\x1Athree\r\n"), {"one", "two"}},
    {"Utf16LongLineCut", Utf16(std::u16string(100, 'x') + u"\r\nnext"), {std::string(80, 'x'), "next"}},
    {"Utf16LongLineOfUmlautsCut", Utf16(std::u16string(85, u'\u00E4') + u"\nnext"),
     {Times(80, "\u00E4"), "next"}},
    {"Utf16MarkLaterIsACharacter", Utf16(u"a\uFEFFb"), {"a\uFEFFb"}},
    // Composed where read; a mark without a composed form stays on its letter.
    {"NfdLetters", "e\u0301 A\u030A u\u0308 n\u0303 C\u0327 \u1100\u1161\u11A8",
     {"\u00E9 \u00C5 \u00FC \u00F1 \u00C7 \uAC01"}},
    {"Utf16NfdLetters", Utf16(u"e\u0301A\u030A", true), {"\u00E9\u00C5"}},
    {"MarkWithoutComposedLetter", "x\u0301 e\u0301\u0301 \u0308a", {"x\u0301 \u00E9\u0301 \u0308a"}},
    {"MarksPutInOrder", "a\u0301\u0323", {"\u1EA1\u0301"}},
    {"MarkAfterTheEightiethLetterJoinsIt", std::string(79, 'x') + "e\u0301zz\n",
     {std::string(79, 'x') + "\u00E9"}},
    {"EightyComposedLettersKept", Times(85, "e\u0301") + "\nz", {Times(80, "\u00E9"), "z"}},
};

class NativeLines : public testing::TestWithParam<Case> {};

TEST_P(NativeLines, EveryBufferAndReadSize)
{
    const Case& c = GetParam();
    std::vector<uint32_t> sizes;
    for (uint32_t size = 1; size <= 400; ++size)
        sizes.push_back(size);
    // Around the room of a text and the bytes gathered for a line.
    sizes.insert(sizes.end(), {511, 512, 513, 1023, 1024, 1025});
    for (const uint32_t size : sizes) {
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
