// A terminal in an 8-bit charset, as the locale names it: the words, the
// text and the keys are all in that charset; UTF-8 and names unknown here
// keep their own rules.
#include <gtest/gtest.h>

#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

const std::string Crlf = "\r\n";

struct CharsetCase {
    const char* name;
    std::string locale;                // LC_ALL
    std::string file;                  // when not empty, the text shown, from a file
    std::string prompt;                // otherwise the display string's bytes
    std::string keyList;               // as given on the command line
    std::string shown;                 // the screen after the banner, as bytes
    std::vector<std::string> refused;  // keys typed first, none of them taken
    std::string key;                   // then this one
    std::string echo;                  // what /D shows of it
    int exitCode;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name; }

const CharsetCase CharsetCases[] = {
    // é is E9 in each direction; é as UTF-8 is two other keys here, Ã and ©.
    {"Latin1Letter", "xx_XX.ISO-8859-1", "", "Caf\xE9?", "x\xE9", "\x43\x61\x66\xE9\x3F",
     {"\xC3", "\xA9"}, "\xE9", "\xC9", 2},
    {"Latin1Umlaut", "de_DE.ISO-8859-1", "", "\xE4?", "\xE4", "\xE4?", {"a"}, "\xE4", "\xC4", 1},
    // The name as glibc folds it, with a modifier after it.
    {"FoldedNameWithModifier", "de_DE.iso88591@euro", "", "Caf\xE9?", "\xE9", "Caf\xE9?", {}, "\xE9",
     "\xC9", 1},
    {"AliasName", "xx_XX.latin1", "", "Caf\xE9?", "\xE9", "Caf\xE9?", {}, "\xE9", "\xC9", 1},
    // ☺ (code 1) and ⌂ (127) are not in Latin-1; the C1 bytes never go out.
    {"Latin1GlyphsOfControlCodes", "xx_XX.ISO-8859-1", "\x01|\x7F|\xC3\xA4", "", "y", "\r\n?|?|\xE4",
     {}, "y", "Y", 1},
    // д (C4 in KOI8-R) is a key, and answers Д (E4) too; /D shows the upper case.
    {"Koi8rLetterNotInCodePage437", "ru_RU.KOI8-R", "", "\xC4\xC1?", "\xC4y", "\xC4\xC1?", {"x"}, "\xC4",
     "\xE4", 1},
    {"Koi8rUpperCaseAnswers", "ru_RU.KOI8-R", "", "?", "y\xC4", "?", {}, "\xE4", "\xE4", 2},
    // ─ and ■ are in both.
    {"Koi8rBoxAndSquare", "ru_RU.KOI8-R", "", "\x80\x94", "\x94", "\x80\x94", {"\x80"}, "\x94", "\x94",
     1},
    {"Cp1251LetterNotInCodePage437", "ru_RU.CP1251", "", "\xE4\xE0?", "\xE4y", "\xE4\xE0?", {"x"}, "\xE4",
     "\xC4", 1},
    // A UTF-8 file in KOI8-R: Cyrillic as itself, '?' for what it lacks.
    {"Koi8rTextFromAFile", "ru_RU.KOI8-R", "\u041F\u0440\u0438\u0432\u0435\u0442, \u0401\u0436 \u20AC \u2665\n", "", "y",
     "\r\n\xF0\xD2\xC9\xD7\xC5\xD4, \xB3\xD6 ? ?", {}, "y", "Y", 1},
    {"Cp1251SignsInCommon", "ru_RU.CP1251", "", "\xAB\xB0\xBB", "\xB0", "\xAB\xB0\xBB", {"\xC0"}, "\xB0",
     "\xB0", 1},
    // Box drawing sits at the same bytes in CP866 as in code page 437.
    {"Cp866Box", "ru_RU.CP866", "", "\xC9\xCD\xBB", "\xCD", "\xC9\xCD\xBB", {"\xA4"}, "\xCD", "\xCD", 1},
    // A combining mark after its letter joins it, as in UTF-8 words.
    {"Cp1258MarkJoinsItsLetter", "vi_VN.CP1258", "", "Cafe\xEC?", "\xE9", "Caf\xE9?", {}, "\xE9", "\xC9",
     1},
    // UTF-8 as before: a lone Latin-1 byte is no key there.
    {"Utf8Unchanged", "C.UTF-8", "", "Caf\xC3\xA9?", "\xC3\xA9", "Caf\xC3\xA9?", {"\xE9"}, "\xC3\xA9",
     "\xC3\x89", 1},
    {"CLocaleIsUtf8", "C", "", "Caf\xC3\xA9?", "\xC3\xA9", "Caf\xC3\xA9?", {"\xE9"}, "\xC3\xA9",
     "\xC3\x89", 1},
    // A charset unknown here: plain ASCII out, words and keys as UTF-8.
    {"UnknownCharsetIsAscii", "xx_XX.NO-SUCH-SET", "", "Caf\xC3\xA9?", "\xC3\xA9", "Caf??", {"\xE9"},
     "\xC3\xA9", "?", 1},
};

class Charsets : public testing::TestWithParam<CharsetCase> {};

TEST_P(Charsets, WordsTextAndKeys)
{
    const CharsetCase& c = GetParam();
    TempDir dir;
    RunOptions o;
    o.env = {"LC_ALL=" + c.locale};
    o.workDir = dir.Path();
    std::vector<std::string> args = {"\"" + c.prompt + "\"", c.keyList, "/D"};
    if (!c.file.empty()) {
        dir.Write("text.txt", c.file);
        args[0] = "text.txt";
    }
    Session s(args, o);
    ASSERT_TRUE(s.WaitFor(Banner() + c.shown)) << testing::PrintToString(s.Output());
    for (const std::string& key : c.refused)
        ASSERT_TRUE(s.TypeAndWaitTaken(key)) << testing::PrintToString(key);
    s.Type(c.key);
    EXPECT_EQ(s.Wait(), c.exitCode);
    EXPECT_EQ(s.Output(), Banner() + c.shown + c.echo + Crlf);
}

INSTANTIATE_TEST_SUITE_P(Cases, Charsets, testing::ValuesIn(CharsetCases),
                         [](const testing::TestParamInfo<CharsetCase>& p) { return p.param.name; });

// A row of bytes that UTF-8 would take for the rest of a character (° is
// B0 in Latin-1) is still a row begun: the way out ends it.
TEST(Charsets, RowOfHighBytesEndedAtExit)
{
    RunOptions o;
    o.env = {"LC_ALL=xx_XX.ISO-8859-1"};
    Session s({"\"\xB0\xB0\"", "y"}, o);
    ASSERT_TRUE(s.WaitFor(Banner() + "\xB0\xB0")) << testing::PrintToString(s.Output());
    s.Type("\x03");
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), Banner() + "\xB0\xB0" + Crlf);
}

// PLYN_TIMEOUT's key is in the locale's charset too.
TEST(Charsets, TimeoutKey)
{
    struct Row {
        const char* locale;
        std::string value;
        std::string keyList;
        int exitCode;  // 99: the value was refused
    };
    const Row rows[] = {
        {"xx_XX.ISO-8859-1", "1,\xE9", "n\xE9", 2},
        {"xx_XX.ISO-8859-1", "1,\xC3\xA9", "n\xE9", 99},  // two letters here
        {"ru_RU.KOI8-R", "1,\xC4", "\xC4\xCE", 1},        // д answers дн
        {"C.UTF-8", "1,\xC3\xA9", "n\xC3\xA9", 2},
        {"C.UTF-8", "1,\xE9", "n\xC3\xA9", 99},
    };
    for (const Row& row : rows) {
        RunOptions o;
        o.env = {"LC_ALL=" + std::string(row.locale), "PLYN_TIMEOUT=" + row.value};
        Session s({"\"Go?\"", row.keyList}, o);
        EXPECT_EQ(s.Wait(), row.exitCode) << row.locale << " " << testing::PrintToString(row.value);
        // Refused before anything else is shown.
        EXPECT_EQ(s.Output().find("Go?") == std::string::npos, row.exitCode == 99) << row.locale;
    }
}

} // namespace
