// The front end as users meet it: banner, usage screen, command-line rules,
// code page 437 output, hostile command lines, terminal modes.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <random>

#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

const std::string Crlf = "\r\n";

// Compared byte for byte with the whole output after the banner, so blanks, spelling and row ends
// must match what the program prints. The last row carries its own CR LF; the tests add none after
// it.
const char* const UsageScreen =
    "Syntax is:  PLYN [filename.ext | \"Display String\"]  KeyList  [/D] [/K] [/B]\r\n"
    "\r\n"
    "  Examples:   PLYN readme.txt ny    - Displays readme.txt and waits\r\n"
    "                                      for [N,n,Y,y] keypress.\r\n"
    "\r\n"
    "              PLYN \"Continue?\" ny   - Displays Continue? and waits\r\n"
    "                                      for [N,n,Y,y] keypress.\r\n"
    "\r\n"
    " The inclusion of the /D switch will display the key pressed.\r\n"
    " The inclusion of the /K switch will supress keystroke buffer flushes.\r\n"
    " The inclusion of the /B switch will cause a beep upon a bad keystroke\r\n"
    "\r\n"
    " ERRORLEVEL is set to 1..MaxKeys starting from left to right\r\n"
    " ERRORLEVEL is set to 99 on an error or Ctrl-C/Ctrl-Break\r\n";

// Runs with no terminal: keys from standard input, text from standard output.
Result RunIn(const std::string& dir, const std::vector<std::string>& args, const std::string& keys,
             const std::vector<std::string>& env = {})
{
    // The harness takes env before dir, the reverse of this helper's parameters. Tests that need
    // no files pass an empty dir.
    return RunNoTerminal(args, keys, env, dir);
}

// Chooses how ExpectSafeOutput reads a byte from 0x80 up: as part of a UTF-8 sequence, as a code
// point of its own, or as a failure.
enum class Charset { Utf8, Latin1, Ascii };

// Fails unless out is what a terminal may safely receive in that charset: no
// control character but CR, LF, BS and BEL (C1 included), and in UTF-8
// valid UTF-8.
void ExpectSafeOutput(const std::string& out, Charset set)
{
    // The loop header has no step of its own: i moves by len at the bottom, so it stands on the
    // first byte of a character on each pass.
    for (size_t i = 0; i < out.size();) {
        const auto b = static_cast<unsigned char>(out[i]);
        uint32_t cp = b;
        size_t len = 1;
        // A Latin1 byte is already its code point, so it skips the decoding and still meets the C1
        // test below.
        if (b >= 0x80 && set != Charset::Latin1) {
            // An ASSERT in a void helper returns from the helper only; the calling test records
            // the failure and goes on.
            ASSERT_EQ(set, Charset::Utf8) << "non-ASCII byte at " << i;
            // Length from the lead byte: 0xE2 gives 3, 0xC3 gives 2. 0x80 to 0xBF are continuation
            // bytes and 0xC0 and 0xC1 could only begin overlong forms, so they give 0 and fail on
            // the next line.
            len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            ASSERT_NE(len, 0u) << "bad UTF-8 lead at " << i;
            // Must come before the loop that reads out[i + k]: a sequence cut off at the end of
            // the output would otherwise be read past the end.
            ASSERT_LE(i + len, out.size());
            // Keeps the payload bits of the lead byte. For len 3 the mask is 0x7F >> 3 = 0x0F, so
            // 0xE2 leaves 2.
            cp = b & (0x7F >> len);
            for (size_t k = 1; k < len; ++k) {
                const auto c = static_cast<unsigned char>(out[i + k]);
                ASSERT_EQ(c & 0xC0, 0x80) << "bad UTF-8 continuation at " << i + k;
                // Each continuation byte adds six bits. ╔ is E2 95 94: 2, then 0x95, then 0x2554.
                cp = (cp << 6) | (c & 0x3F);
            }
        }
        // Tests the decoded code point, not the bytes: C2 9B holds no byte below 32, yet it
        // decodes to the C1 control 0x9B and is caught here.
        const bool control = cp < 32 || (cp >= 0x7F && cp < 0xA0);
        if (control) {
            ASSERT_TRUE(cp == 13 || cp == 10 || cp == 8 || cp == 7)
                << "control code " << cp << " at " << i << " in " << testing::PrintToString(out);
        }
        i += len;
    }
}

// ---- Banner and usage ------------------------------------------------------

TEST(Banner, LinesFitTheirColumns)
{
    const std::string b = Banner();
    // The offset of the first CR LF is also the length of the first row, which is why it can be
    // compared with 79 directly.
    const size_t end1 = b.find("\r\n");
    const size_t end2 = b.find("\r\n", end1 + 2);
    EXPECT_LE(end1, 79u);
    const std::string line2 = b.substr(end1 + 2, end2 - end1 - 2);
    // An ASSERT, because the fixed columns below are indexed without a further check. The 78
    // columns are 12 for the version, 9 blanks, 36 for the text in columns 21 to 56, and 21
    // blanks, which leaves 21 columns on either side of the text.
    ASSERT_EQ(line2.size(), 78u);
    EXPECT_EQ(line2.substr(0, 12), "Version 1.35");
    EXPECT_EQ(line2.substr(12, 9), std::string(9, ' '));
    EXPECT_NE(line2[21], ' ');
    EXPECT_NE(line2[56], ' ');
    EXPECT_EQ(line2.substr(57), std::string(21, ' '));
    // Taken from the end of the second row to the end of the string: its own row end, one empty
    // row and nothing more.
    EXPECT_EQ(b.substr(end2), "\r\n\r\n");
}

TEST(Usage, TooFewWordsOnATerminal)
{
    // Words are counted after splitting: blanks and control codes alone make none.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {}, {"readme.txt"}, {"", ""}, {" ", "\t", "x"}, {"\x01\x1b", "\"Go?\""}}) {
        // No key is typed, so Wait can return only if the usage screen ends the program without
        // asking for one. Each list leaves at most one word, and a run needs two.
        Session s(args);
        EXPECT_EQ(s.Wait(), 99);
        EXPECT_EQ(s.Output(), Banner() + UsageScreen);
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
    }
}

TEST(Usage, WithoutATerminalGoesToStdout)
{
    const Result r = RunNoTerminal({"only-one"});
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + UsageScreen));
}

TEST(Usage, TextGoesToTheTerminalWhenStdoutIsRedirected)
{
    RunOptions o;
    // Standard output is a pipe here while the session still has its terminal, so the two places
    // the text could go can be told apart.
    o.stdoutToPipe = true;
    Session s({}, o);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), Banner() + UsageScreen);
    // The empty pipe is half of the test: it shows that the text was moved to the terminal, not
    // copied there.
    EXPECT_EQ(s.PipedStdout(), "");
}

// The message has no line end of its own; the way out ends its row, so the
// shell's prompt starts on the next, and a log holds a whole line.
TEST(Syntax, InvalidSwitchRowEndedByTheWayOut)
{
    // An unknown letter, a slash with no letter, and a bad switch after a good one. The first two
    // are in file mode, and the message must follow the banner directly, so the switches are
    // judged before anything of the file is shown.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"readme.txt", "yn", "/X"}, {"readme.txt", "yn", "/"}, {"\"Go\"", "yn", "/D", "/Q"}}) {
        Session s(args);
        EXPECT_EQ(s.Wait(), 99);
        EXPECT_EQ(s.Output(), Banner() + "Invalid calling syntax!" + Crlf);
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
        const Result r = RunNoTerminal(args);
        EXPECT_EQ(r.exitCode, 99);
        EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Invalid calling syntax!" + Crlf));
    }
}

// ---- The command-line rules ------------------------------------------------

struct CommandLineCase {
    // Also the test's name in the suite, so it must be unique in the table and hold only letters,
    // digits and underscores, as googletest requires.
    const char* name;
    // One element is one argument as the program receives it, not one word: the program splits
    // arguments at blanks and control codes, and joins the words of a prompt with single blanks.
    std::vector<std::string> args;
    std::string keys;   // standard input
    std::string shown;  // everything after the banner
    // The position of the accepted key in the key list, counted from 1, or 99 for an error.
    int code;
};

// googletest finds this by argument type and prints the case's name in a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

// Exactly 80 characters, the longest key list kept. An X added behind it is the 81st and is cut,
// so x is a bad key and 9, first found at index 9, gives 10.
const std::string Ruler = "0123456789012345678901234567890123456789"
                          "0123456789012345678901234567890123456789";

// Run in a directory holding readme.txt, whose one line is "hi".
const CommandLineCase CommandLineCases[] = {
    {"QuotedPrompt", {"\"Continue?\"", "ny"}, "y", "Continue?" + Crlf, 2},
    {"QuotedWordsJoinedWithOneBlank", {"\"Display", "String\"", "ny", "/D"}, "y",
     "Display StringY" + Crlf, 2},
    {"TabSeparates", {"\"A\tB\"", "ny"}, "y", "A B" + Crlf, 2},
    {"ControlCodeSeparates", {"\"A\x01\x7" "B\"", "ny"}, "y", "A B" + Crlf, 2},
    {"EscapeSeparatesAndNeverPasses", {"\"A\x1b[2JB\"", "ny"}, "y", "A [2JB" + Crlf, 2},
    {"SeparatorsInsideTheKeyListArgument", {"\"Go\"", "x\ty"}, "xy", "Go" + Crlf, 1},
    {"UnclosedQuoteTakesTheSwitchesToo", {"\"Go", "yn", "/D"}, "y", "Go yn /Y" + Crlf, 1},
    {"QuoteAnywhereInTheFirstWord", {"a\"b", "yn"}, "y", "\"b y" + Crlf, 1},
    {"QuoteInALaterWordOnlyIsFileMode", {"nofile", "\"yn\""}, "",
     "Error reading NOFILE Program abort..." + Crlf, 99},
    {"SwitchBeforeTheKeyListIgnored", {"\"Go\"", "/d", "yn"}, "y", "Go" + Crlf, 1},
    {"InvalidSwitchBeforeTheKeyListNotScanned", {"\"Go\"", "/X", "yn"}, "n", "Go" + Crlf, 2},
    {"OnlyTheSwitchLetterCounts", {"\"Go\"", "yn", "/display"}, "y", "GoY" + Crlf, 1},
    {"RepeatedSwitch", {"\"Go\"", "yn", "/D", "/d"}, "n", "GoN" + Crlf, 2},
    {"InvalidSwitchAfterValidOnes", {"\"Go\"", "yn", "/X", "/D"}, "y", "Invalid calling syntax!" + Crlf, 99},
    {"SlashAlone", {"readme.txt", "yn", "/"}, "y", "Invalid calling syntax!" + Crlf, 99},
    {"FileNameUpperCasedAndFound", {"readme.txt", "yn", "/K", "/B"}, "xy", Crlf + "hi\a" + Crlf, 1},
    {"FileNameBecomesTheKeyList", {"readme.txt", "/D"}, "t", Crlf + "hiT" + Crlf, 8},
    {"SwitchBeforeTheKeyListInFileMode", {"readme.txt", "/d", "yn"}, "n", Crlf + "hi" + Crlf, 2},
    {"MissingFile", {"missing.txt", "yn"}, "y", "Error reading MISSING.TXT Program abort..." + Crlf, 99},
    {"EveryWordASwitchFirstIsTheFile", {"/D", "/K"}, "", "Error reading /D Program abort..." + Crlf, 99},
    {"TwoWordsInOneArgument", {"a\tb"}, "", "Error reading A Program abort..." + Crlf, 99},
    {"LowerCaseKeyListMatchesUpperCaseKeys", {"\"Go\"", "Yn"}, "N", "Go" + Crlf, 2},
    {"LettersAbove127UpperCased", {"\"Go\"", "äy"}, "Ä", "Go" + Crlf, 1},
    {"AccentedKey", {"\"Go\"", "yä"}, "ä", "Go" + Crlf, 2},
    {"PromptNotUpperCased", {"\"go on\"", "yn"}, "y", "go on" + Crlf, 1},
    {"KeyListCutTo80", {"\"Go\"", Ruler + "X"}, "x9", "Go" + Crlf, 10},
    {"PromptCutTo80", {"\"" + std::string(100, 'a') + "\"", "yn"}, "y", std::string(77, 'a') + Crlf, 1},
    {"JoinCutTo80", {"\"" + std::string(70, 'a'), "bbbbbbbbbbbb\"", "yn"}, "y",
     std::string(70, 'a') + " bbbbbb" + Crlf, 1},
    {"FileNameCutTo80", {std::string(100, 'b'), "yn"}, "",
     "Error reading " + std::string(80, 'B') + " Program abort..." + Crlf, 99},
    {"SwitchWordCutTo80", {"\"Go\"", "yn", "/d" + std::string(998, 'x')}, "y", "GoY" + Crlf, 1},
    {"EmptyArguments", {"", "\"Go\"", "", "yn", ""}, "y", "Go" + Crlf, 1},
    {"TooFewWordsAfterSplitting", {" ", "\t", "x"}, "", UsageScreen, 99},
};

// Two cases worked through. For "readme.txt /D" the last word is a switch, so the file name serves
// as the key list too: in README.TXT the T is the 8th character, hence code 8. For an unclosed
// quote before Go, then yn and /D, the prompt is all the words joined, without the first and last
// character: "Go yn /" remains, and the echoed Y lands right behind the slash.
class CommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLine, Run)
{
    const CommandLineCase& c = GetParam();
    TempDir dir;
    // Written without a line end, so the CR LF expected after "hi" comes from the program and not
    // from the file.
    dir.Write("readme.txt", "hi");
    // The locale is fixed so that the cases with ä read as UTF-8 whatever the locale of the
    // machine running the tests.
    const Result r = RunIn(dir.Path(), c.args, c.keys, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.exitCode, c.code);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + c.shown));
}

// The name function replaces googletest's running numbers, so a case can be picked by name and
// keeps it when rows are added above.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, testing::ValuesIn(CommandLineCases),
                         [](const testing::TestParamInfo<CommandLineCase>& p) { return p.param.name; });

// When every word is a switch the scan ends at the program's own path, which
// starts with a slash itself; upper-cased, it is the key list. run starts
// plyn with the given words and keys.
void ExpectProgramPathAsKeyList(const std::function<Result(const std::vector<std::string>&, const std::string&)>& run)
{
    char real[PATH_MAX];
    // Resolves links in the expected path, since the program is expected to use its resolved path
    // as well.
    ASSERT_NE(realpath(PlynPath().c_str(), real), nullptr);
    // Cut like any key list, so the position worked out below cannot pass 80.
    std::string path = std::string(real).substr(0, 80);
    for (char& ch : path)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 32);
    // The last letter of the stored path, typed in lower case.
    const size_t last = path.find_last_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // A path with no letter in its first 80 characters would give no key to type, and path[last]
    // would be out of range.
    ASSERT_NE(last, std::string::npos);
    const char key = path[last];
    // A repeated key counts at its first place, so the search starts again from the front. In
    // /BIN/PLYN the last letter is N, first found at index 3, so the code is 4.
    const int position = static_cast<int>(path.find(key)) + 1;
    // The first word holds a quote, so this is prompt mode with the prompt "D".
    const Result r = run({"/D\"", "/K"}, std::string(1, static_cast<char>(key + 32)));
    EXPECT_EQ(r.exitCode, position) << path;
    // The key is echoed although no plain /D is given: only the letter after the slash counts, so
    // the first word acts as the switch as well as the prompt.
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "D" + key + Crlf));
}

TEST(CommandLineProgramPath, BecomesTheKeyListUpperCased)
{
    ExpectProgramPathAsKeyList([](const std::vector<std::string>& args, const std::string& keys) {
        return RunNoTerminal(args, keys);
    });
}

// However the shell found it, the path is the program file's own, absolute
// and with links resolved: through PATH, from the working directory, or
// through a link to it.
TEST(CommandLineProgramPath, IsTheFileItselfHoweverItWasNamed)
{
    if (getenv("PLYN_EMULATOR") != nullptr)
        GTEST_SKIP() << "under an emulator the program named to the shell is the emulator";
    TempDir dir;
    const std::string link = dir.Path() + "/bin/plyn";
    std::filesystem::create_directory(dir.Path() + "/bin");
    // The target is made absolute because a relative one would be resolved from the link's own
    // directory, not from the directory the tests run in.
    std::filesystem::create_symlink(std::filesystem::absolute(PlynPath()), link);
    for (const std::string& script : {
             "PATH=" + dir.Path() + "/bin:/usr/bin:/bin; exec plyn \"$@\"",
             // An empty entry is the working directory.
             "PATH=/nowhere::/bin; cd " + dir.Path() + "/bin && exec plyn \"$@\"",
             "cd " + dir.Path() + "/bin && exec ./plyn \"$@\"",
             "cd " + dir.Path() + " && exec bin/../bin/plyn \"$@\"",
         }) {
        // Adds the script to any failure inside the helper, which cannot tell by itself which way
        // of starting was used.
        SCOPED_TRACE(script);
        ExpectProgramPathAsKeyList([&](const std::vector<std::string>& args, const std::string& keys) {
            RunOptions o;
            o.terminal = false;
            o.program = "/bin/sh";
            o.stdinData = keys;
            // After -c and the script, the shell takes the next argument as $0. The extra "sh"
            // fills that place, so "$@" holds just the words under test.
            std::vector<std::string> a = {"-c", script, "sh"};
            a.insert(a.end(), args.begin(), args.end());
            Session s(a, o);
            // Wait comes first, so that the output is read once the program has ended.
            const int code = s.Wait();
            return Result{code, s.Output()};
        });
    }
}

// ---- Characters on the way out -----------------------------------------------

struct GlyphCase {
    // Doubles as the test's name, under the same googletest rules as in CommandLineCase.
    const char* name;
    std::string argument;  // inside the quotes of the display string
    std::string utf8;      // shown in a UTF-8 locale
    // One '?' stands for a character, not for a byte: 中文 becomes two. Bytes that form no valid
    // character can each get their own, as the three of the surrogate do.
    std::string other;     // shown in a locale whose charset is unknown here
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }

// Literals such as "\x9b" "2J" are split on purpose: a hex escape takes in every hex digit that
// follows, so unsplit the 2 would become part of it. In the decomposed row, e and its mark are
// joined before the charset is applied, which is why "Caf?" ends in one '?' while x with its mark
// becomes "x?".
const GlyphCase GlyphCases[] = {
    {"DeleteIsHouse", "\x7f", "⌂", "?"},
    {"BoxDrawing", "╔═╗", "╔═╗", "???"},
    {"Umlaut", "ä", "ä", "?"},
    {"GlyphsOfControlCodesAsThemselves", "☺♥", "☺♥", "??"},
    {"BeyondCodePage437", "€ œ Łódź Σσ Привет 中文 😀", "€ œ Łódź Σσ Привет 中文 😀", "? ? ??d? ?? ?????? ?? ?"},
    {"C1ControlAsUtf8", "\xc2\x9b" "2J", "?2J", "?2J"},
    {"RawC1Byte", "\x9b" "2J", "?2J", "?2J"},
    {"BidiControl", "a\u202Eb", "a?b", "a?b"},
    {"Unassigned", "a\u0378b", "a?b", "a?b"},
    {"TruncatedCharacter", "\xe2\x95", "?", "?"},
    {"Surrogate", "\xed\xa0\x80", "???", "???"},
    // Decomposed letters (as macOS writes names) are composed; a mark
    // without a composed form stays on its letter.
    {"DecomposedLetters", "Cafe\u0301 A\u030Angstro\u0308m", "Café Ångström", "Caf? ?ngstr?m"},
    {"MarkWithoutComposedLetter", "x\u0301", "x\u0301", "x?"},
};

class Glyphs : public testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, ArgumentToScreen)
{
    const GlyphCase& c = GetParam();
    // The quotes choose prompt mode and are stripped again, so the argument alone is what reaches
    // the screen.
    const std::vector<std::string> args = {"\"" + c.argument + "\"", "yn"};
    const Result utf8 = RunIn("", args, "y", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(utf8.exitCode, 1);
    EXPECT_EQ(utf8.output, WithoutTerminal(Banner() + c.utf8 + Crlf));
    // Names a character set that does not exist, so the program cannot know what the terminal
    // shows and keeps to ASCII.
    const Result other = RunIn("", args, "y", {"LC_ALL=xx_XX.NO-SUCH-SET"});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.output, WithoutTerminal(Banner() + c.other + Crlf));
}

INSTANTIATE_TEST_SUITE_P(Cases, Glyphs, testing::ValuesIn(GlyphCases),
                         [](const testing::TestParamInfo<GlyphCase>& p) { return p.param.name; });

TEST(DecomposedKeyList, AcceptsTheComposedKey)
{
    // The list is three code points but two keys, since e and U+0301 join into é. The composed é
    // then answers as the second key.
    const Result r = RunIn("", {"\"Q\"", "xe\u0301"}, "\u00E9", {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.exitCode, 2);
}

TEST(Locale, OnlyAnotherNamedCharacterSetTurnsUtf8Off)
{
    struct Row {
        std::string lcAll, lcCtype, lang;
        bool utf8;
    };
    // The first six rows set LANG alone; no set named, C and POSIX all count as UTF-8. The last
    // three fix the order: LC_ALL beats LC_CTYPE, which beats LANG, and an empty variable is
    // passed over.
    const Row rows[] = {
        {"", "", "", true},
        {"", "", "C", true},
        {"", "", "POSIX", true},
        {"", "", "en_US.UTF-8", true},
        {"", "", "de_DE.utf8@euro", true},
        {"", "", "en_US.NO-SUCH-SET", false},
        {"C.UTF-8", "", "en_US.NO-SUCH-SET", true},
        {"", "en_US.NO-SUCH-SET", "C.UTF-8", false},
        {"en_US.NO-SUCH-SET", "C.UTF-8", "C.UTF-8", false},
    };
    for (const Row& row : rows) {
        // All three variables are given in every run, the empty ones too, so that none is left to
        // the surroundings of the test.
        const Result r = RunIn("", {"\"╔\"", "yn"}, "y",
                               {"LC_ALL=" + row.lcAll, "LC_CTYPE=" + row.lcCtype, "LANG=" + row.lang});
        EXPECT_EQ(r.output, WithoutTerminal(Banner() + (row.utf8 ? "╔" : "?") + Crlf))
            << row.lcAll << " / " << row.lcCtype << " / " << row.lang;
    }
}

// en_US names no character set, but where it is installed it is ISO-8859-1:
// words and output in that charset, where UTF-8 would reach the terminal as
// C1 control codes.
TEST(Locale, InstalledLocaleWithoutCharsetInItsName)
{
    TempDir dir;
    // Builds the locale into the temporary directory; LOCPATH below makes the C library look
    // there, so nothing has to be installed on the system.
    const std::string build = "localedef -i en_US -f ISO-8859-1 " + dir.Path() + "/en_US 2>/dev/null";
    if (system(build.c_str()) != 0)
        GTEST_SKIP() << "localedef cannot build en_US here (Debian package locales)";
    // LC_ALL and LC_CTYPE are emptied because either would override the LANG added to the two
    // copies below.
    const std::vector<std::string> env = {"LOCPATH=" + dir.Path(), "LC_ALL=", "LC_CTYPE="};
    std::vector<std::string> latin1 = env, unknown = env;
    latin1.push_back("LANG=en_US");
    unknown.push_back("LANG=xx_XX");
    // é is the single byte E9 on the way in and on the way out. The second run names a locale that
    // was not built, so nothing tells its charset and UTF-8 stays.
    EXPECT_EQ(RunIn("", {"\"Caf\xE9\"", "yn"}, "y", latin1).output,
              WithoutTerminal(Banner() + "Caf\xE9" + Crlf));
    EXPECT_EQ(RunIn("", {"\"╔\"", "yn"}, "y", unknown).output, WithoutTerminal(Banner() + "╔" + Crlf));
}

// A file holding every byte: nothing reaches the terminal as a control code
// but CR, LF, BS and BEL, whatever the locale.
TEST(FileBytes, NoneReachesTheTerminalAsAControl)
{
    TempDir dir;
    std::string text;
    for (int b = 0; b < 256; ++b) {
        // 13 is left out here, so a CR occurs only in the row ends added below; 26 does not occur
        // in the file at all.
        if (b != 13 && b != 26)
            text += static_cast<char>(b);
        // Breaks after bytes 63, 127, 191 and 255. The rows stay short and far fewer than the 24
        // after which the pager pauses, so the one key y is left for the final question.
        if (b % 64 == 63)
            text += "\r\n";
    }
    dir.Write("bytes.bin", text);
    const std::pair<const char*, Charset> locales[] = {{"C.UTF-8", Charset::Utf8},
                                                       {"en_US.ISO-8859-1", Charset::Latin1},
                                                       {"en_US.NO-SUCH-SET", Charset::Ascii}};
    for (const auto& [locale, set] : locales) {
        const Result r = RunIn(dir.Path(), {"bytes.bin", "y"}, "y", {std::string("LC_ALL=") + locale});
        EXPECT_EQ(r.exitCode, 1);
        ExpectSafeOutput(r.output, set);
        // Only UTF-8 can carry all of these glyphs; in the other two sets the safety check alone
        // applies.
        if (set == Charset::Utf8) {
            for (const char* glyph : {"☺", "○", "←", "⌂", "╔", "\xc2\xa0"})  // 1, 9, 27, 127, 201, 255
                EXPECT_NE(r.output.find(glyph), std::string::npos) << glyph;
            // Byte 27 was in the file and must appear only as its glyph, the left arrow.
            EXPECT_EQ(r.output.find('\x1b'), std::string::npos);
        }
    }
}

// ---- Hostile command lines -------------------------------------------------

std::vector<std::string> ManyWords(size_t fillers, const std::string& last)
{
    // The quote in the first word chooses prompt mode. The result has fillers + 2 words, with the
    // wanted key list last.
    std::vector<std::string> args = {"\"Q\""};
    args.insert(args.end(), fillers, "f");
    args.push_back(last);
    return args;
}

TEST(BadInput, KeyListFoundAfterHundredsOfWords)
{
    // 300 words: an 8-bit index would wrap and land on a filler.
    Result r = RunNoTerminal(ManyWords(298, "xy"), "fy");
    // The f typed first tells the two outcomes apart: with the list xy it is a bad key and y gives
    // 2, while a filler taken as the list would accept it and give 1.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Q" + Crlf));
    // 302 words with the switch. The scan from the end has to step over /D to reach xy, and the
    // echoed X shows that the switch was still obeyed.
    std::vector<std::string> withSwitch = ManyWords(299, "xy");
    withSwitch.push_back("/D");
    r = RunNoTerminal(withSwitch, "fx");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "QX" + Crlf));
}

TEST(BadInput, ThousandsOfWords)
{
    Result r = RunNoTerminal(ManyWords(20000, "xy"), "y");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Q" + Crlf));
    // The same words packed into one argument.
    std::string packed;
    // 100,002 bytes with the key list, which stays under the 128 KiB that Linux allows a single
    // argument.
    for (int i = 0; i < 50000; ++i)
        packed += "f ";
    r = RunNoTerminal({"\"Q\"", packed + "xy"}, "y");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Q" + Crlf));
}

TEST(BadInput, ThousandByteWords)
{
    std::string quoted(1000, 'w');
    // Opens a quote that is never closed. The k's would join the prompt, but the cut comes long
    // before them, so only w's are shown.
    quoted[0] = '"';
    const Result r = RunNoTerminal({quoted, std::string(1000, 'k')}, "k");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + std::string(77, 'w') + Crlf));
}

TEST(BadInput, EveryByteValueInOneArgument)
{
    std::string all;
    // Starts at 1 because a zero byte would end the argument.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // 1..32 separate; 33..127 form a word, then every high byte (invalid
    // UTF-8 here) is one '?'. The word holds a quote: prompt mode.
    const Result r = RunNoTerminal({all, "yn"}, "y", {"LC_ALL=C.UTF-8"});
    std::string prompt;
    // The word begins with 33, which is dropped as if it were the opening quote. The real quote,
    // 34, is then an inner character and is shown, and 77 characters from there end at 110.
    for (int b = 34; b < 34 + 77; ++b)
        prompt += static_cast<char>(b);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + prompt + Crlf));
}

// Random command lines: a defined exit code, no crash, no hang, nothing unsafe
// on the screen.
TEST(BadInput, RandomCommandLines)
{
    // A fixed seed, and a generator whose sequence the C++ standard defines, so a failing run
    // comes back with the same words.
    std::mt19937 rng(20260101);
    std::string keys;
    // Every printable ASCII character but the blank, so that a random key list is likely to find a
    // key it accepts.
    for (int b = 33; b < 127; ++b)
        keys += static_cast<char>(b);
    for (int run = 0; run < 60; ++run) {
        // From 0 to 11 arguments of 0 to 299 bytes each, so that empty lists, empty words and
        // words over the 80 character cut all occur. The bytes run from 1 to 255, since an
        // argument cannot hold a zero.
        std::vector<std::string> args(rng() % 12);
        for (std::string& a : args) {
            a.resize(rng() % 300);
            for (char& ch : a)
                ch = static_cast<char>(1 + rng() % 255);
        }
        // A new, empty directory for each run, so that a random file name does not meet a file
        // left in the working directory.
        TempDir dir;
        const Result r = RunIn(dir.Path(), args, keys, {"LC_ALL=C.UTF-8"});
        // A key list is cut to 80, so no accepted key can give more than 80; 99 is the only other
        // code allowed.
        EXPECT_TRUE((r.exitCode >= 1 && r.exitCode <= 80) || r.exitCode == 99)
            << "run " << run << " exit " << r.exitCode;
        ExpectSafeOutput(r.output, Charset::Utf8);
    }
}

// ---- Terminal modes ------------------------------------------------------------

TEST(Modes, RestoredOnEveryWayOut)
{
    struct Way {
        const char* name;
        std::vector<std::string> args;
        std::string keys;
        int code;
    };
    const Way ways[] = {
        {"accepted key", {"\"Go?\"", "yn"}, "n", 2},
        {"Ctrl-C", {"\"Go?\"", "yn"}, "\x03", 99},
        {"usage", {"x"}, "", 99},
        {"invalid switch", {"\"Go?\"", "yn", "/Z"}, "", 99},
        {"missing file", {"no-such-file", "yn"}, "", 99},
    };
    for (const Way& w : ways) {
        Session s(w.args);
        // The ways without keys end before any prompt is shown, so waiting for "Go?" there would
        // fail.
        if (!w.keys.empty()) {
            ASSERT_TRUE(s.WaitFor("Go?")) << w.name;
            s.Type(w.keys);
        }
        EXPECT_EQ(s.Wait(), w.code) << w.name;
        // Compared only after Wait, because the modes are put back on the way out.
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow())) << w.name;
    }
}

TEST(Modes, RawWhileWaiting)
{
    Session s({"\"Go?\"", "yn"});
    ASSERT_TRUE(s.WaitFor("Go?"));
    // Read once the prompt is on the screen and before a key is typed, while the program still
    // holds the terminal.
    const termios t = s.ModesNow();
    // Without ICANON a key arrives with no Enter, without ECHO the terminal does not show it by
    // itself, and without ISIG Ctrl-C arrives as byte 3 instead of raising a signal.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    // Without ICRNL the Enter key stays a CR, and without IXON Ctrl-S and Ctrl-Q arrive as keys
    // instead of stopping and starting the output.
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
    // With OPOST off the terminal adds no CR to an LF, so the program has to write both itself.
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    // A read returns as soon as one byte is there.
    EXPECT_EQ(t.c_cc[VMIN], 1);
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
}

TEST(Modes, RestoredAfterSigterm)
{
    Session s({"\"Go?\"", "yn"});
    ASSERT_TRUE(s.WaitFor("Go?"));
    // Proves that the modes had really been changed when the signal came; without it the last
    // check would also pass if they had never been touched.
    EXPECT_FALSE(SameModes(s.ModesBefore(), s.ModesNow()));
    s.Signal(SIGTERM);
    // The signal leads to the same code as Ctrl-C, so the program ends by its own way out and has
    // the chance to restore the modes.
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

} // namespace
