// The Unicode properties against the Unicode data's own test files, read
// where Debian's unicode-data installs them, and the cases a reader of text
// and keys meets first.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/common/cp437.h"
#include "base/unicode.h"

namespace {

using Text = std::vector<uint32_t>;

// The tests append their file names with a leading slash, so the macro has to be a string naming
// the directory.
const std::string DataDir = PLYN_UNICODE_DATA;

// Reads hexadecimal words parted by blanks: "0044 0307" gives {0x44, 0x307}, and a blank field
// gives an empty text. A word that does not start as a number makes std::stoul throw, which fails
// the test.
Text CodePoints(const std::string& hex)
{
    Text t;
    std::istringstream in(hex);
    std::string word;
    while (in >> word)
        t.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
    return t;
}

// Texts are compared in this form so that a failure prints code points in the data files' own
// notation. A blank, up to eight digits and the closing null fit well within buf.
std::string Hex(const Text& t)
{
    std::string s;
    char buf[16];
    for (const uint32_t cp : t) {
        snprintf(buf, sizeof buf, "%s%04X", s.empty() ? "" : " ", cp);
        s += buf;
    }
    return s;
}

// Texts up to this long are composed, in a buffer with room for their
// decomposition.
constexpr uint32_t MaxComposed = 32;

// ComposeNfc works in place and needs room for the full decomposition, so the copy is first
// enlarged by UnicodeDecompositionFactor and then shrunk to the length returned. A negative result
// fails the expectation here and gives an empty text, so the caller's comparison normally fails
// too and names the line.
Text Nfc(Text t)
{
    const uint32_t length = static_cast<uint32_t>(t.size());
    t.resize(length * UnicodeDecompositionFactor);
    const int n = ComposeNfc(t.data(), length, static_cast<uint32_t>(t.size()));
    EXPECT_GE(n, 0);
    t.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return t;
}

// A macro because GTEST_SKIP returns from the function it stands in, which must be the test
// itself, and because the stream has to stay in the test's scope. It expands to several
// statements, so it cannot be the body of an unbraced if.
#define OPEN_OR_SKIP(stream, path)                                                          \
    std::ifstream stream(path);                                                             \
    if (!stream)                                                                            \
        GTEST_SKIP() << (path) << " is missing (Debian: apt-get install unicode-data)"

// Each line alternates marks and code points. "÷ 0020 × 0308 ÷ 0020 ÷" gives the text {20, 308,
// 20} with expected {true, false, true}, and the first cluster is 2 long. The closing mark has no
// character after it and is dropped.
TEST(UnicodeData, GraphemeBreakTestFile)
{
    OPEN_OR_SKIP(in, DataDir + "/auxiliary/GraphemeBreakTest.txt");
    const std::string breaks = "\xC3\xB7", joins = "\xC3\x97";  // ÷ and ×
    std::string line;
    int lineNumber = 0, checked = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Without a '#', find gives npos and substr keeps the whole line.
        std::istringstream words(line.substr(0, line.find('#')));
        Text text;
        std::vector<bool> expected;  // expected[i]: a break before text[i]
        std::string word;
        bool breakBefore = false;
        while (words >> word) {
            if (word == breaks || word == joins) {
                breakBefore = word == breaks;
            } else {
                text.push_back(static_cast<uint32_t>(std::stoul(word, nullptr, 16)));
                expected.push_back(breakBefore);
            }
        }
        if (text.empty())
            continue;
        ++checked;
        // The state carries what earlier characters mean for later breaks, such as whether a
        // regional indicator is already paired. It therefore starts afresh for each line, and the
        // pairs must be passed in order with none left out.
        GraphemeState state;
        // The full length stands for "no break found yet" and is also the right answer for a text
        // that is a single cluster.
        uint32_t first = static_cast<uint32_t>(text.size());
        for (size_t i = 1; i < text.size(); ++i) {
            EXPECT_EQ(IsGraphemeBreak(state, text[i - 1], text[i]), expected[i])
                << "line " << lineNumber << ", before character " << i << ": " << line;
            if (expected[i] && first == text.size())
                first = static_cast<uint32_t>(i);
        }
        EXPECT_EQ(FirstGraphemeLength(text.data(), static_cast<uint32_t>(text.size())), first)
            << "line " << lineNumber << ": " << line;
    }
    // Without this, an empty or differently laid out file would pass with nothing compared.
    EXPECT_GT(checked, 500) << "the file held too few cases to be the right one";
}

// The five columns are a source, its NFC, NFD, NFKC and NFKD. The first three must all compose to
// the second column. The last two must compose to the fourth, since NFC leaves compatibility
// characters as they are and cannot lead from one group to the other.
TEST(UnicodeData, NormalizationTestFileNfc)
{
    OPEN_OR_SKIP(in, std::string(PLYN_NORMALIZATION_TEST));
    std::set<uint32_t> listed;  // Part 1's characters; every other one is its own NFC
    bool partOne = false;
    std::string line;
    int lineNumber = 0, checked = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // rfind from position 0 tests only the start of the line. Any later part heading turns
        // partOne off again.
        if (line.rfind("@Part", 0) == 0) {
            partOne = line.rfind("@Part1", 0) == 0;
            continue;
        }
        line = line.substr(0, line.find('#'));
        std::vector<Text> c;
        std::istringstream fields(line);
        std::string field;
        // Stops at five fields, so what follows the fifth semicolon is not read.
        while (c.size() < 5 && std::getline(fields, field, ';'))
            c.push_back(CodePoints(field));
        if (c.size() < 5)
            continue;
        // Done before the length check, so that a character whose line is passed over is still
        // kept out of the sweep at the end. The source field must not be empty here.
        if (partOne)
            listed.insert(c[0][0]);
        // One column longer than MaxComposed leaves the whole line out rather than failing it.
        bool fits = true;
        for (const Text& t : c)
            fits = fits && t.size() <= MaxComposed;
        if (!fits)
            continue;
        ++checked;
        const std::string where = "line " + std::to_string(lineNumber) + ": " + line;
        EXPECT_EQ(Hex(Nfc(c[0])), Hex(c[1])) << where;
        EXPECT_EQ(Hex(Nfc(c[1])), Hex(c[1])) << where;
        EXPECT_EQ(Hex(Nfc(c[2])), Hex(c[1])) << where;
        EXPECT_EQ(Hex(Nfc(c[3])), Hex(c[3])) << where;
        EXPECT_EQ(Hex(Nfc(c[4])), Hex(c[3])) << where;
    }
    EXPECT_GT(checked, 10000) << "the file held too few cases to be the right one";
    // Covers every value up to the last code point, surrogates included. ASSERT ends the test at
    // the first wrong one, where EXPECT could print over a million failures.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (listed.count(cp) == 0) {
            uint32_t t[UnicodeDecompositionFactor] = {cp};
            ASSERT_EQ(ComposeNfc(t, 1, UnicodeDecompositionFactor), 1) << std::hex << cp;
            ASSERT_EQ(t[0], cp) << std::hex << cp;
        }
    }
}

// The packed upper-case runs and combining classes give what UnicodeData.txt
// says for every code point.
TEST(UnicodeData, UpperCaseAndCombiningClassOfEveryCodePoint)
{
    // Field 3 is the combining class and field 12 the simple upper case. Only values that differ
    // from the default are stored, so a code point found in neither map must give itself and 0.
    // That also covers those inside ranges the file lists only by first and last.
    OPEN_OR_SKIP(in, DataDir + "/UnicodeData.txt");
    std::map<uint32_t, uint32_t> upper;
    std::map<uint32_t, int> ccc;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ';'))
            f.push_back(field);
        // getline returns no field after a trailing semicolon, so a line with an empty last column
        // gives one field fewer. The check asks only for what index 12 needs.
        if (f.size() < 13)
            continue;
        const uint32_t cp = static_cast<uint32_t>(std::stoul(f[0], nullptr, 16));
        if (!f[12].empty())
            upper[cp] = static_cast<uint32_t>(std::stoul(f[12], nullptr, 16));
        if (f[3] != "0")
            ccc[cp] = std::stoi(f[3]);
    }
    // Runs one past the last code point, so a value beyond Unicode must also come back unchanged
    // with class 0.
    for (uint32_t cp = 0; cp <= 0x110000; ++cp) {
        const auto u = upper.find(cp);
        ASSERT_EQ(UpperCase(cp), u == upper.end() ? cp : u->second) << std::hex << cp;
        const auto c = ccc.find(cp);
        ASSERT_EQ(CombiningClass(cp), c == ccc.end() ? 0 : c->second) << std::hex << cp;
    }
}

// Where a character has no simple upper case, upper repeats cp. An unshowable character still has
// width 1, the column of the '?' shown for it.
struct CharCase {
    const char* what;
    uint32_t cp;
    int width;
    uint32_t upper;
    bool unshowable;
};

// Many rows sit where a simple rule would go wrong. ÿ goes from 0xFF to 0x178 and dotless ı from
// 0x131 into ASCII at 0x49, so no fixed distance serves. The zero-width joiners are showable,
// while the direction marks right after them, 0x200E and 0x200F, are not.
const CharCase CharCases[] = {
    {"A", 0x41, 1, 0x41, false},
    {"z", 0x7A, 1, 0x5A, false},
    {"CJK 中", 0x4E2D, 2, 0x4E2D, false},
    {"Hangul syllable", 0xAC00, 2, 0xAC00, false},
    {"ideographic space", 0x3000, 2, 0x3000, false},
    {"fullwidth a", 0xFF41, 2, 0xFF21, false},
    {"emoji 😀", 0x1F600, 2, 0x1F600, false},
    {"regional indicator", 0x1F1E9, 2, 0x1F1E9, false},
    {"heart, text by default", 0x2665, 1, 0x2665, false},
    {"smiling face, text by default", 0x263A, 1, 0x263A, false},
    {"combining acute", 0x0301, 0, 0x0301, false},
    {"enclosing circle", 0x20DD, 0, 0x20DD, false},
    {"Devanagari visarga (Mc)", 0x0903, 1, 0x0903, false},
    {"Hangul medial vowel", 0x1161, 0, 0x1161, false},
    {"ZWJ", 0x200D, 0, 0x200D, false},
    {"ZWNJ", 0x200C, 0, 0x200C, false},
    {"zero-width space", 0x200B, 0, 0x200B, false},
    {"variation selector 16", 0xFE0F, 0, 0xFE0F, false},
    {"variation selector 17", 0xE0100, 0, 0xE0100, false},
    {"emoji tag", 0xE0067, 0, 0xE0067, false},
    {"byte-order mark", 0xFEFF, 0, 0xFEFF, false},
    {"soft hyphen", 0x00AD, 1, 0x00AD, false},
    {"no-break space", 0x00A0, 1, 0x00A0, false},
    {"private use", 0xE000, 1, 0xE000, false},
    {"д", 0x0434, 1, 0x0414, false},
    {"σ", 0x03C3, 1, 0x03A3, false},
    {"final ς", 0x03C2, 1, 0x03A3, false},
    {"ß has no simple upper case", 0x00DF, 1, 0x00DF, false},
    {"ÿ", 0x00FF, 1, 0x0178, false},
    {"ä", 0x00E4, 1, 0x00C4, false},
    {"dotless ı", 0x0131, 1, 0x0049, false},
    {"İ stays", 0x0130, 1, 0x0130, false},
    {"µ", 0x00B5, 1, 0x039C, false},
    {"long s", 0x017F, 1, 0x0053, false},
    {"ā (every other code point)", 0x0101, 1, 0x0100, false},
    {"Ā stays", 0x0100, 1, 0x0100, false},
    {"ĸ has none", 0x0138, 1, 0x0138, false},
    {"title case ǅ", 0x01C5, 1, 0x01C4, false},
    {"ⓐ", 0x24D0, 1, 0x24B6, false},
    {"Deseret", 0x10428, 1, 0x10400, false},
    {"Georgian", 0x10D0, 1, 0x1C90, false},
    {"C1 NEL", 0x0085, 1, 0x0085, true},
    {"C1 APC", 0x009F, 1, 0x009F, true},
    {"Arabic letter mark", 0x061C, 1, 0x061C, true},
    {"left-to-right mark", 0x200E, 1, 0x200E, true},
    {"right-to-left mark", 0x200F, 1, 0x200F, true},
    {"right-to-left override", 0x202E, 1, 0x202E, true},
    {"left-to-right embedding", 0x202A, 1, 0x202A, true},
    {"left-to-right isolate", 0x2066, 1, 0x2066, true},
    {"pop directional isolate", 0x2069, 1, 0x2069, true},
    {"inhibit symmetric swapping", 0x206A, 1, 0x206A, true},
    {"Arabic number sign", 0x0600, 1, 0x0600, true},
    {"interlinear annotation anchor", 0xFFF9, 1, 0xFFF9, true},
    {"line separator", 0x2028, 1, 0x2028, true},
    {"language tag", 0xE0001, 1, 0xE0001, true},
    {"unassigned", 0x0378, 1, 0x0378, true},
    {"unassigned in a wide block", 0x2FFFD, 1, 0x2FFFD, true},
    {"noncharacter FDD0", 0xFDD0, 1, 0xFDD0, true},
    {"noncharacter FFFE", 0xFFFE, 1, 0xFFFE, true},
    {"noncharacter 10FFFF", 0x10FFFF, 1, 0x10FFFF, true},
    {"surrogate", 0xD800, 1, 0xD800, true},
    {"beyond Unicode", 0x110000, 1, 0x110000, true},
};

TEST(Unicode, WidthUpperCaseAndUnshowable)
{
    for (const CharCase& c : CharCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ColumnWidth(c.cp), c.width);
        EXPECT_EQ(UpperCase(c.cp), c.upper);
        EXPECT_EQ(IsUnshowable(c.cp), c.unshowable);
    }
}

// The characters of code page 437 keep their one column each, are shown and
// are their own NFC, so text made of them counts and shows as before.
TEST(Unicode, CodePage437GlyphsStayOneColumn)
{
    // Code 0 is left out. The counter is an int because a uint8_t would wrap from 255 to 0 and
    // never end the loop.
    for (int c = 1; c < 256; ++c) {
        const uint32_t cp = Cp437Glyph(static_cast<uint8_t>(c));
        SCOPED_TRACE(c);
        EXPECT_EQ(ColumnWidth(cp), 1);
        EXPECT_FALSE(IsUnshowable(cp));
        uint32_t t[UnicodeDecompositionFactor] = {cp};
        EXPECT_EQ(ComposeNfc(t, 1, UnicodeDecompositionFactor), 1);
        EXPECT_EQ(t[0], cp);
    }
}

Text Repeat(uint32_t n, const Text& part)
{
    Text t;
    for (uint32_t i = 0; i < n; ++i)
        t.insert(t.end(), part.begin(), part.end());
    return t;
}

Text Join(std::initializer_list<Text> parts)
{
    Text t;
    for (const Text& p : parts)
        t.insert(t.end(), p.begin(), p.end());
    return t;
}

// fits counts code points while used counts columns, and the two part ways quickly: 79 letters,
// then e with its mark, are 81 code points in 80 columns.
struct FitCase {
    const char* what;
    Text text;
    uint32_t columns;
    uint32_t fits;  // code points kept
    uint32_t used;
};

TEST(Unicode, FitColumnsCutsWholeClusters)
{
    // Five code points in one cluster of 3 × 2 = 6 columns. With 6 columns it fits exactly and the
    // letter after it does not; behind a letter it would need 7, so it is dropped whole and only
    // the letter stays.
    const Text family = {0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467};
    const FitCase cases[] = {
        {"ASCII", Repeat(100, {'a'}), 80, 80, 80},
        {"50 CJK characters show their first 40", Repeat(50, {0x4E2D}), 80, 40, 80},
        {"a wide character is not halved", Join({Repeat(79, {'a'}), {0x4E2D}}), 80, 79, 79},
        {"a mark stays on its letter at the edge", Join({Repeat(79, {'a'}), {'e', 0x301, 'b'}}), 80, 81, 80},
        {"a mark with no composed form counts nothing", {'x', 0x301}, 80, 2, 1},
        {"an emoji ZWJ sequence is one cluster of its emoji's columns", Join({family, {'a'}}), 6, 5, 6},
        {"nor is it split", Join({{'a'}, family}), 6, 1, 1},
        {"a flag is two regional indicators", {0x1F1E9, 0x1F1EA, 0x1F1EB}, 4, 2, 4},
        {"a heart in emoji presentation takes 2", {0x2665, 0xFE0F, 'a'}, 2, 2, 2},
        {"a heart as text takes 1", {0x2665, 'a'}, 2, 2, 2},
        {"a shown-as-'?' character takes its column", {0x202E, 'a'}, 1, 1, 1},
        {"no room", {0x4E2D}, 1, 0, 0},
        {"empty", {}, 80, 0, 0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so FitColumns has to set used even when nothing fits or the text is
        // empty.
        uint32_t used = 99;
        EXPECT_EQ(FitColumns(c.text.data(), static_cast<uint32_t>(c.text.size()), c.columns, used), c.fits);
        EXPECT_EQ(used, c.used);
    }
}

// When length is -1, out repeats in: a text that does not fit must be left as it was.
struct ComposeCase {
    const char* what;
    Text in;
    uint32_t capacity;
    int length;  // -1: did not fit
    Text out;
};

TEST(Unicode, ComposeNfcInPlace)
{
    // Capacity has to hold the decomposition, not just the result. 0x1E0A with 0x323 first becomes
    // 44 307 323, three code points, so 2 is too little although the answer takes only two. With
    // 3, the lower mark moves forward and composes with the letter, giving 1E0C 307.
    const ComposeCase cases[] = {
        {"letter and acute", {0x65, 0x301}, 2, 1, {0xE9}},
        {"a mark without a composed form stays on its base", {0x78, 0x301}, 2, 2, {0x78, 0x301}},
        {"marks reordered, then the one that composes", {0x44, 0x307, 0x323}, 3, 2, {0x1E0C, 0x307}},
        {"conjoining jamo", {0x1100, 0x1161, 0x11A8}, 3, 1, {0xAC01}},
        {"an excluded composite decomposes and stays so", {0x0344}, 2, 2, {0x308, 0x301}},
        {"a text that opens with a mark", {0x301, 0x65}, 2, 2, {0x301, 0x65}},
        {"the decomposition does not fit", {0x1E0A, 0x323}, 2, -1, {0x1E0A, 0x323}},
        {"the decomposition just fits", {0x1E0A, 0x323}, 3, 2, {0x1E0C, 0x307}},
        {"empty", {}, 0, 0, {}},
    };
    for (const ComposeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Text t = c.in;
        // The extra element just past the capacity is a guard that must keep its value. It also
        // means that the empty case, with capacity 0, still passes a real buffer.
        t.resize(c.capacity + 1, 0xDEAD);
        EXPECT_EQ(ComposeNfc(t.data(), static_cast<uint32_t>(c.in.size()), c.capacity), c.length);
        EXPECT_EQ(t[c.capacity], 0xDEADu) << "wrote past the capacity";
        // After a failure the input's own length is compared, which shows whether the text was
        // left untouched.
        t.resize(c.length < 0 ? c.in.size() : static_cast<size_t>(c.length));
        EXPECT_EQ(Hex(t), Hex(c.out));
    }
}

}  // namespace
