// Prompt mode as users meet it: keys typed on a terminal, and answers piped
// in with no terminal at all.
#include <gtest/gtest.h>

#include "pty_harness.h"

using namespace plyn_test;

namespace {

const std::string Bel = "\a";
const std::string Crlf = "\r\n";

// One step of a run: wait until the screen (after the banner) holds some
// text, then type keys.
struct Step {
    std::string screen;  // empty: do not wait
    std::string keys;
    bool waitTaken;      // wait until plyn has read the keys (a bad key shows nothing)
    bool busy = false;   // type while plyn still works on what the screen shows
};

// A bad key: typed, and read before anything else is typed.
Step Bad(const std::string& keys) { return {"", keys, true}; }
// A key typed at once, with no wait.
Step Press(const std::string& keys) { return {"", keys, false}; }
// A key typed once the screen shows text and plyn waits for keys.
Step When(const std::string& screen, const std::string& keys) { return {screen, keys, false}; }
// A key typed as soon as the screen shows text, while plyn is still busy.
Step During(const std::string& screen, const std::string& keys) { return {screen, keys, false, true}; }

struct PromptCase {
    const char* name;
    std::vector<std::string> args;
    std::string typeAhead;  // typed before plyn starts
    std::string prompt;     // shown before the first step
    std::vector<Step> steps;
    std::string screen;     // everything after the banner
    int exitCode;
    std::vector<std::string> env = {};
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

const std::string Cont = "\"Continue?\"";
const std::string Go = "\"Go?\"";
const std::vector<std::string> Utf8 = {"LC_ALL=C.UTF-8"};

const PromptCase PromptCases[] = {
    // Answers, echo, bell, Ctrl-C and the quote stripping.
    {"XIgnoredYAccepted", {Cont, "ny"}, "", "Continue?", {Bad("x"), Press("y")}, "Continue?" + Crlf, 2},
    {"OneBelPerBadKey", {Cont, "ny", "/B"}, "", "Continue?", {Bad("x"), Bad("q"), Press("y")},
     "Continue?" + Bel + Bel + Crlf, 2},
    {"KeyTypedDuringTheBeepStays", {Cont, "ny", "/B"}, "", "Continue?",
     {Press("x"), During("Continue?" + Bel, "y")}, "Continue?" + Bel + Crlf, 2},
    {"EchoShowsTheKeyUpperCased", {Cont, "ny", "/D"}, "", "Continue?", {Bad("x"), Press("y")},
     "Continue?Y" + Crlf, 2},
    {"LowerN", {Cont, "ny"}, "", "Continue?", {Press("n")}, "Continue?" + Crlf, 1},
    {"UpperN", {Cont, "ny"}, "", "Continue?", {Press("N")}, "Continue?" + Crlf, 1},
    {"SlashIsAnOrdinaryKey", {Cont, "y/n"}, "", "Continue?", {Press("/")}, "Continue?" + Crlf, 2},
    {"RepeatedKeyGivesFirstPosition", {Cont, "YNY"}, "", "Continue?", {Press("y")}, "Continue?" + Crlf, 1},
    // Nothing shown for Ctrl-C; the way out ends the row begun.
    {"CtrlCNothingEchoed", {Cont, "ny", "/D"}, "", "Continue?", {Press("\x03")}, "Continue?" + Crlf, 99},
    {"CtrlCAfterABadKey", {Cont, "ny", "/B"}, "", "Continue?", {Bad("x"), Press("\x03")},
     "Continue?" + Bel + Crlf, 99},
    // Ctrl-C as terminals send it where a program left CSI u or
    // modifyOtherKeys on; Num Lock does not count.
    {"CtrlCAsCsiU", {Cont, "ny"}, "", "Continue?", {Press("\x1b[99;5u")}, "Continue?" + Crlf, 99},
    {"CtrlCAsCsiUWithNumLock", {Cont, "ny"}, "", "Continue?", {Press("\x1b[99;133u")},
     "Continue?" + Crlf, 99},
    {"CtrlCAsModifyOtherKeys", {Cont, "ny"}, "", "Continue?", {Press("\x1b[27;5;99~")},
     "Continue?" + Crlf, 99},
    {"LoneQuoteEmptyPromptStillWaits", {"\"", "ny"}, "", "", {Bad("x"), Press("n")}, Crlf, 1},
    {"TwoQuotesEmptyPromptStillWaits", {"\"\"", "ny"}, "", "", {Bad("x"), Press("n")}, Crlf, 1},
    // With nothing on the row there is no row to end.
    {"CtrlCAtAnEmptyPrompt", {"\"\"", "ny"}, "", "", {Press("\x03")}, "", 99},
    {"UnclosedQuoteDropsLastCharacter", {"\"Continue?", "ny"}, "", "Continue? n", {Press("y")},
     "Continue? n" + Crlf, 2},
    {"InnerBlanksJoinedAsOne", {"\"Display   String\"", "ny", "/D"}, "", "Display String", {Press("n")},
     "Display StringN" + Crlf, 1},

    // Type-ahead: taken in order with /K, thrown away without it.
    {"KeepTypeAheadTakesFirstKey", {"\"Go?\"", "ny", "/K"}, "yn", "Go?", {}, "Go?" + Crlf, 2},
    {"KeepTypeAheadInOrder", {"\"Go?\"", "ny", "/K", "/D"}, "ny", "Go?", {}, "Go?N" + Crlf, 1},
    {"KeepTypeAheadBadKeyBeeps", {"\"Go?\"", "ny", "/K", "/B"}, "xy", "Go?", {}, "Go?" + Bel + Crlf, 2},
    {"TypeAheadFlushed", {"\"Go?\"", "ny"}, "y", "Go?", {Press("n")}, "Go?" + Crlf, 1},
    {"TypeAheadSequenceFlushedWhole", {"\"Go?\"", "HN", "/D"}, "\033[A", "Go?", {Press("n")},
     "Go?N" + Crlf, 2},

    // Extended keys: 0, then the scan code read as a character.
    {"F1AsSs3", {"\"Go?\"", ";", "/D"}, "", "Go?", {Press("\033OP")}, "Go?;" + Crlf, 1},
    {"F1AsVt220", {"\"Go?\"", "y;"}, "", "Go?", {Press("\033[11~")}, "Go?" + Crlf, 2},
    {"CursorUpIsH", {"\"Go?\"", "H", "/D"}, "", "Go?", {Press("\033[A")}, "Go?H" + Crlf, 1},
    {"CursorUpMatchesLowerCaseList", {"\"Go?\"", "yh"}, "", "Go?", {Press("\033[A")}, "Go?" + Crlf, 2},
    // The flush after the 0 drops type-ahead even with /K: y is lost, H is bad.
    {"ExtendedKeyFlushesEvenWithKeep", {"\"Go?\"", "yn", "/K", "/B"}, "\033[Ay", "Go?",
     {When("Go?" + Bel, "n")}, "Go?" + Bel + Crlf, 2},
    {"UnlistedScanCodeBeepsOnce", {"\"Go?\"", "yn", "/B"}, "", "Go?",
     {Press("\033OP"), When("Go?" + Bel, "y")}, "Go?" + Bel + Crlf, 1},

    // Codes above 127: ä on the command line is the ä key.
    {"UmlautKey", {"\"Wähle:\"", "xä", "/D"}, "", "Wähle:", {Bad("a"), Press("ä")}, "Wähle:Ä" + Crlf, 2,
     {"LC_ALL=C.UTF-8"}},
    // Every letter matches without regard to case, and /D shows the upper case.
    {"CyrillicLower", {Go, "дн"}, "", "Go?", {Press("д")}, "Go?" + Crlf, 1, Utf8},
    {"CyrillicUpper", {Go, "дн"}, "", "Go?", {Press("Д")}, "Go?" + Crlf, 1, Utf8},
    {"CyrillicEcho", {Go, "дн", "/D"}, "", "Go?", {Press("д")}, "Go?Д" + Crlf, 1, Utf8},
    {"Sigma", {Go, "xΣ"}, "", "Go?", {Press("σ")}, "Go?" + Crlf, 2, Utf8},
    {"UmlautAnswersUpper", {Go, "xÄ"}, "", "Go?", {Press("ä")}, "Go?" + Crlf, 2, Utf8},
    {"UpperAnswersUmlaut", {Go, "äz"}, "", "Go?", {Press("Ä")}, "Go?" + Crlf, 1, Utf8},
    // No stand-in: '?' matches only a '?'.
    {"QuestionMarkIsNoLetter", {Go, "дy", "/B"}, "", "Go?", {Bad("?"), Press("y")},
     "Go?" + Bel + Crlf, 2, Utf8},
    // A character is one key however its bytes come.
    {"CharacterSplitAcrossWrites", {Go, "x是", "/B"}, "", "Go?", {Press("\xe6\x98"), Press("\xaf")},
     "Go?" + Crlf, 2, Utf8},
    {"Emoji", {Go, "x😀"}, "", "Go?", {Press("😀")}, "Go?" + Crlf, 2, Utf8},
};

class PromptOnTerminal : public testing::TestWithParam<PromptCase> {};

TEST_P(PromptOnTerminal, Run)
{
    const PromptCase& c = GetParam();
    RunOptions o;
    o.typeAhead = c.typeAhead;
    o.env = c.env;
    Session s(c.args, o);
    const std::string start = EchoOf(c.typeAhead) + Banner();
    ASSERT_TRUE(s.WaitFor(start + c.prompt)) << testing::PrintToString(s.Output());
    for (const Step& step : c.steps) {
        if (!step.screen.empty()) {
            const std::string screen = start + step.screen;
            ASSERT_TRUE(step.busy ? s.WaitForRaw(screen) : s.WaitFor(screen))
                << testing::PrintToString(s.Output());
        }
        if (step.waitTaken) {
            ASSERT_TRUE(s.TypeAndWaitTaken(step.keys)) << testing::PrintToString(step.keys);
        } else {
            s.Type(step.keys);
        }
    }
    EXPECT_EQ(s.Wait(), c.exitCode);
    EXPECT_EQ(s.Output(), start + c.screen);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PromptOnTerminal, testing::ValuesIn(PromptCases),
                         [](const testing::TestParamInfo<PromptCase>& p) { return p.param.name; });

// With no terminal the answers come from standard input and nothing is
// thrown away, so a script gets the same answer on every run.
TEST(PromptWithoutTerminal, PipedAnswersAreNeverDiscarded)
{
    for (int run = 0; run < 10; ++run) {
        const Result r = RunNoTerminal({"\"Go?\"", "yn"}, "xy");
        ASSERT_EQ(r.exitCode, 1) << "run " << run;
        ASSERT_EQ(r.output, WithoutTerminal(Banner() + "Go?" + Crlf));
    }
}

// Marks sent with a letter join it: composed where they compose, else
// dropped with it.
TEST(PromptWithoutTerminal, MarksSentWithALetterJoinIt)
{
#if defined(PLYN_PORTABLE)
    GTEST_SKIP() << "a pipe is read a byte at a time here: nothing after a key is seen before it is taken";
#endif
    struct Case {
        const char* keys;
        const char* list;
        int exitCode;
    };
    const Case cases[] = {
        {"e\xcc\x81", "x\xc3\xa9", 2},           // e and U+0301 answer é
        {"\xd0\xb8\xcc\x86", "x\xd0\x99", 2},  // и and U+0306 answer Й
    };
    for (const Case& c : cases) {
        const Result r = RunNoTerminal({Go, c.list}, c.keys, Utf8);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.keys;
    }
    // x and a mark with no composed form: one bad key, one beep.
    const Result r = RunNoTerminal({Go, "y", "/B"}, "x\xcc\x81y", Utf8);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?" + Bel + Crlf));
}

TEST(PromptWithoutTerminal, BellAndEchoGoToStandardOutput)
{
    const Result r = RunNoTerminal({"\"Go?\"", "yn", "/B", "/D"}, "xy");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?" + Bel + "Y" + Crlf));
}

TEST(PromptWithoutTerminal, PromptsInSequenceTakeOnlyTheirOwnKeys)
{
    RunOptions o;
    o.terminal = false;
    o.program = "/bin/sh";
    o.stdinData = "xn\033[Ay";
    const std::string plyn = PlynShellCommand();
    Session s({"-c", plyn + " '\"One?\"' yn; echo \" $?\"; " +
                         plyn + " '\"Two?\"' H; echo \" $?\"; " +
                         plyn + " '\"Three?\"' yn; echo \" $?\""},
              o);
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.Output(), WithoutTerminal(Banner() + "One?" + Crlf + " 2\n" + Banner() + "Two?" + Crlf +
                                          " 1\n" + Banner() + "Three?" + Crlf + " 1\n"));
}

} // namespace
