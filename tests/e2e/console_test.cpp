// The console services as users meet them: keys decoded from what real
// terminals send, type-ahead on a terminal against scripted answers on a
// pipe, the end of the key source, and where keys and text go.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <thread>

#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

const std::string Crlf = "\r\n";

// The characters of a UTF-8 text, one string each.
std::vector<std::string> Utf8Chars(const std::string& s)
{
    std::vector<std::string> chars;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        chars.push_back(s.substr(i, len));
        i += len;
    }
    return chars;
}

struct KeyCase {
    const char* name;
    std::string typed;     // typed at once when the prompt shows
    std::string keyList;
    int code;              // the accepted key's position
    int bells = 0;         // bad keys among the typed ones
    std::string then = ""; // typed once those have drawn their beeps
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Scan codes as characters: F1-F10 are ;<=>?@ABCD, F11 à (133), F12 å (134),
// then Up H, Down P, Left K, Right M, Home G, End O, PgUp I, PgDn Q, Ins R, Del S.
// Listed in upper case, as /D shows them.
const std::string Scans = ";<=>?@ABCDÀÅHPKMGOIQRS";
// Every byte of the sequences below that could leak as an ordinary key.
const std::string Leaks = "[<;~0159MOAZ?y";
const int LeakY = 14;

const KeyCase KeyCases[] = {
    // xterm and VT220 function keys.
    {"F1Ss3", "\x1bOP", Scans, 1}, {"F2Ss3", "\x1bOQ", Scans, 2},
    {"F3Ss3", "\x1bOR", Scans, 3}, {"F4Ss3", "\x1bOS", Scans, 4},
    {"F1Vt220", "\x1b[11~", Scans, 1}, {"F2Vt220", "\x1b[12~", Scans, 2},
    {"F3Vt220", "\x1b[13~", Scans, 3}, {"F4Vt220", "\x1b[14~", Scans, 4},
    {"F5", "\x1b[15~", Scans, 5}, {"F6", "\x1b[17~", Scans, 6}, {"F7", "\x1b[18~", Scans, 7},
    {"F8", "\x1b[19~", Scans, 8}, {"F9", "\x1b[20~", Scans, 9}, {"F10", "\x1b[21~", Scans, 10},
    {"F11", "\x1b[23~", Scans, 11}, {"F12", "\x1b[24~", Scans, 12},
    // The Linux console's F1 to F5.
    {"F1Linux", "\x1b[[A", Scans, 1}, {"F2Linux", "\x1b[[B", Scans, 2}, {"F3Linux", "\x1b[[C", Scans, 3},
    {"F4Linux", "\x1b[[D", Scans, 4}, {"F5Linux", "\x1b[[E", Scans, 5},
    // Cursor keys, normal and application mode.
    {"Up", "\x1b[A", Scans, 13}, {"UpApplication", "\x1bOA", Scans, 13},
    {"Down", "\x1b[B", Scans, 14}, {"Left", "\x1b[D", Scans, 15}, {"Right", "\x1b[C", Scans, 16},
    {"Home", "\x1b[H", Scans, 17}, {"HomeApplication", "\x1bOH", Scans, 17},
    {"HomeVt220", "\x1b[1~", Scans, 17}, {"HomeRxvt", "\x1b[7~", Scans, 17},
    {"End", "\x1b[F", Scans, 18}, {"EndApplication", "\x1bOF", Scans, 18},
    {"EndVt220", "\x1b[4~", Scans, 18}, {"EndRxvt", "\x1b[8~", Scans, 18},
    {"PgUp", "\x1b[5~", Scans, 19}, {"PgDn", "\x1b[6~", Scans, 20},
    {"Ins", "\x1b[2~", Scans, 21}, {"Del", "\x1b[3~", Scans, 22},
    // Modified keys give the PC's codes: Shift-F1 84 (T), Shift-F5 88 (X),
    // Ctrl-Up 141 (ì), Alt-1 120 (x); the keypad's 4 in application mode.
    {"ShiftF1", "\x1b[1;2P", "yTXÌ", 2}, {"ShiftF5", "\x1b[15;2~", "yTXÌ", 3},
    {"CtrlUp", "\x1b[1;5A", "yTXÌ", 4}, {"AltDigit", "\x1b" "1", "yx", 2},
    {"KeypadDigit", "\x1bOt", "y4", 2},

    // Discarded whole: not one byte arrives as a key, so y is the first.
    {"UnknownVt220Key", "\x1b[99~y", Leaks, LeakY},
    {"MouseReport", "\x1b[<0;10;5My", Leaks, LeakY},
    // The old X10 report: ESC [ M and three bytes of any value.
    {"MouseReportX10", "\x1b[M;0Ay", Leaks, LeakY},
    {"MouseReportX10WithControlBytes", "\x1b[M\x03\x1b[y", Leaks, LeakY},
    // Keys sent as codes (CSI u, modifyOtherKeys) that the PC has no code
    // for, and key releases.
    {"CodedKeyWithAltAndNoPcCode", "\x1b[8364;3uy", Leaks, LeakY},
    {"CodedKeyRelease", "\x1b[59;1:3uy", Leaks, LeakY},
    {"CodedCtrlWithDigit", "\x1b[27;5;49~y", Leaks, LeakY},
    {"CsiWithoutCode", "\x1b[;5uy", Leaks, LeakY},
    {"PrivateReply", "\x1b[?1;2cy", Leaks, LeakY},
    {"UnknownSs3", "\x1bOZy", Leaks, LeakY},
    {"UnknownLinuxKey", "\x1b[[Zy", Leaks, LeakY},
    {"InvalidUtf8", "\xff\xfey", Leaks, LeakY},
    {"TruncatedUtf8", "\xc3y", Leaks, LeakY},
    // Characters are keys of their own, not the codes whose glyphs they are.
    {"HeartIsNotCtrlC", "♥y", Leaks, LeakY, 1},
    {"SmileIsNotCtrlA", "☺y", Leaks, LeakY, 1},
    // No signals, no flow control, no literal-next or discard: Ctrl-Q, Ctrl-Z,
    // Ctrl-\, Ctrl-V, Ctrl-O and Ctrl-S are keys.
    {"ControlKeysAreCodes", "\x11\x1a\x1c\x16\x0f\x13y", Leaks, LeakY, 6},

    // Plain keys sent as codes.
    {"CsiU", "\x1b[110u", "yn", 2}, {"CsiUWithModifiersNone", "\x1b[110;1u", "yn", 2},
    {"CsiUWithNumLock", "\x1b[121;129u", "yn", 1}, {"CsiUUmlaut", "\x1b[228u", "ÄÉ", 1},
    {"ModifyOtherKeys", "\x1b[27;1;110~", "yn", 2},

    // UTF-8 keys, letters without regard to case.
    {"Umlaut", "ä", "ÄÉ", 1}, {"UpperUmlaut", "Ä", "ÄÉ", 1}, {"Acute", "é", "ÄÉ", 2},
    {"Heart", "♥", "y♥", 2}, {"NoCodePage437Code", "€", "y€", 2}, {"Cjk", "是", "y是", 2},
    {"Emoji", "😀", "y😀", 2}, {"Cyrillic", "д", "ДН", 1},

    // Alt+letter is one key, not Esc and the letter.
    {"AltY", "\x1by", "yn", 2, 1, "n"}, {"AltShiftY", "\x1bY", "yn", 2, 1, "n"},
    // Esc twice, then a key in the same burst: Esc (a bad key), then the key.
    {"EscEscThenKey", "\x1b\x1by", "yn", 1, 1},
};

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, OnATerminal)
{
    const KeyCase& c = GetParam();
    // /K: nothing is flushed before a read, so a leaked byte would be taken;
    // /B: one that is not listed would beep.
    RunOptions o;
    o.env = {"LC_ALL=C.UTF-8"};
    Session s({"\"Go?\"", c.keyList, "/D", "/K", "/B"}, o);
    ASSERT_TRUE(s.WaitFor(Banner() + "Go?"));
    s.Type(c.typed);
    const std::string beeps(static_cast<size_t>(c.bells), '\a');
    if (!c.then.empty()) {
        ASSERT_TRUE(s.WaitFor("Go?" + beeps));
        s.Type(c.then);
    }
    EXPECT_EQ(s.Wait(), c.code);
    const std::vector<std::string> keys = Utf8Chars(c.keyList);
    ASSERT_GE(c.code, 1);
    std::string echo = keys[static_cast<size_t>(c.code - 1)];
    if (echo.size() == 1 && echo[0] >= 'a' && echo[0] <= 'z')
        echo[0] = static_cast<char>(echo[0] - 32);
    EXPECT_EQ(s.Output(), Banner() + "Go?" + beeps + echo + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Keys, testing::ValuesIn(KeyCases),
                         [](const testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

// Esc alone is a key of its own once no sequence follows: with /B its bad-key
// beep shows that it was read.
TEST(LoneEsc, ArrivesWhenNothingFollows)
{
    Session s({"\"Go?\"", "yn", "/B"});
    ASSERT_TRUE(s.WaitFor("Go?"));
    s.Type("\x1b");
    ASSERT_TRUE(s.WaitFor("Go?\a"));
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + "Go?\a" + Crlf);
}

// ---- Type-ahead: a terminal against a pipe ----------------------------------

// After an extended key the flush on a terminal also drops what the reader
// had already read with it: the y typed with F1 is gone.
TEST(Flush, OnATerminalDropsKeysReadWithAnExtendedKey)
{
    Session s({"\"Go?\"", "yn", "/B"});
    ASSERT_TRUE(s.WaitFor("Go?"));
    s.Type("\x1bOPy");
    ASSERT_TRUE(s.WaitFor("Go?\a"));  // F1's semicolon: a bad key
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
}

// The same keys from a pipe are all kept.
TEST(Flush, OnAPipeKeepsEveryKey)
{
    const Result r = RunNoTerminal({"\"Go?\"", "yn", "/B"}, "\x1bOPy");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?\a" + Crlf));
}

// plyn on a terminal paging f.txt, holding text, in a directory of its own.
struct Paging {
    Paging(const std::string& text, const std::vector<std::string>& keysAndSwitches, RunOptions o = {})
        : s(Args(keysAndSwitches), In(dir, text, o))
    {
    }
    static std::vector<std::string> Args(std::vector<std::string> words)
    {
        words.insert(words.begin(), "f.txt");
        return words;
    }
    static RunOptions In(const TempDir& d, const std::string& text, RunOptions o)
    {
        d.Write("f.txt", text);
        o.workDir = d.Path();
        return o;
    }
    TempDir dir;
    Session s;
};

// Keys typed after the accepted one stay in the terminal's queue for the
// next program, as on DOS: PLYN reads the terminal a byte at a time.
TEST(TypeAhead, KeysAfterTheAcceptedOneStayForTheNextProgram)
{
    RunOptions o;
    o.program = "/bin/sh";
    o.stdinIsPipe = false;  // dd reads the terminal
    Session s({"-c", PlynShellCommand() + " '\"Go\"' yn; dd bs=64 count=1 2>/dev/null"}, o);
    ASSERT_TRUE(s.WaitForRaw(Banner() + "Go"));
    // The shell waits for plyn, which must be waiting for keys: until then
    // a flush could take the keys.
    pid_t plyn = -1;
    for (int i = 0; i < 500 && (plyn < 0 || !WaitsForInput(plyn)); ++i) {
        std::ifstream children("/proc/" + std::to_string(s.Pid()) + "/task/" + std::to_string(s.Pid()) +
                               "/children");
        children >> plyn;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(plyn > 0 && WaitsForInput(plyn));
    s.Type("yzzz");
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.Output(), Banner() + "Go" + Crlf + "zzz");
}

// What has been written reaches the terminal before type-ahead goes: with
// the terminal's output held, PLYN waits to write its page, and a key
// typed meanwhile, before the page could be seen, does not answer the pause.
TEST(Flush, WritesWhatIsShownBeforeDroppingTypeAhead)
{
    RunOptions o;
    o.outputStopped = true;
    Paging run(NumberedLines(30), {"yn"}, o);
    Session& s = run.s;
    for (int i = 0; i < 500 && !s.WaitsToWrite(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(s.WaitsToWrite());
    s.Type("y");
    for (int i = 0; i < 500 && s.KeysQueued() < 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(s.KeysQueued(), 1);
    s.HoldOutput(false);
    ASSERT_TRUE(s.WaitFor("More... Press any key"));
    ASSERT_TRUE(s.TypeAndWaitTaken(""));
    EXPECT_EQ(s.Output().substr(s.Output().size() - 21), "More... Press any key");
    s.Type(" ");
    ASSERT_TRUE(s.WaitFor("line 30"));
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
}

// ---- Pauses ----------------------------------------------------------------

// Both flushes of a pause happen with /K too: type-ahead from before the
// pause goes, and so do the keys typed with the one that answers it.
TEST(Pause, FlushesBeforeAndAfterTheKeyEvenWithK)
{
    RunOptions o;
    o.typeAhead = "yy";
    Paging run(NumberedLines(30), {"yn", "/K"}, o);
    Session& s = run.s;
    ASSERT_TRUE(s.WaitFor("More... Press any key"));
    ASSERT_TRUE(s.TypeAndWaitTaken(""));
    EXPECT_EQ(s.Output().find("line 25"), std::string::npos);  // still at the pause
    s.Type(" y");
    ASSERT_TRUE(s.WaitFor("line 30"));
    ASSERT_TRUE(s.TypeAndWaitTaken(""));
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
}

// An extended key at a pause gives 0 there; its scan code waits and
// answers the next pause at once.
TEST(Pause, ScanCodeOfAnExtendedKeyAnswersTheNextPause)
{
    Paging run(NumberedLines(49), {"yn"});
    Session& s = run.s;
    ASSERT_TRUE(s.WaitFor("More... Press any key"));
    s.Type("\x1bOP");  // F1
    ASSERT_TRUE(s.WaitFor("line 49"));
    s.Type("y");
    EXPECT_EQ(s.Wait(), 1);
    std::string want = Banner();
    for (int i = 1; i <= 49; ++i) {
        want += Crlf;
        if (i == 25 || i == 49)
            want += "More... Press any key" + Crlf;
        want += "line " + std::to_string(i);
    }
    EXPECT_EQ(s.Output(), want + Crlf);
}

// ---- Page length -------------------------------------------------------------

struct PageLengthCase {
    const char* name;
    unsigned short rows;
    int lines;  // on a page
};

void PrintTo(const PageLengthCase& c, std::ostream* os) { *os << c.name; }

const PageLengthCase PageLengthCases[] = {
    {"FiftyRowsKeep24", 50, 24},
    {"TwentyFiveRowsKeep24", 25, 24},
    {"TwentyFourRowsHold23", 24, 23},
    {"TenRowsHoldNine", 10, 9},
    {"OneRowHoldsOne", 1, 1},
    {"UnknownSizeKeeps24", 0, 24},
};

class PageLength : public testing::TestWithParam<PageLengthCase> {};

// A page and its pause row fit the window: rows - 1 lines below 25 rows.
TEST_P(PageLength, FollowsTheWindow)
{
    const PageLengthCase& c = GetParam();
    RunOptions o;
    o.rows = c.rows;
    Paging run(NumberedLines(60), {"yn"}, o);
    Session& s = run.s;
    const std::string last = "line " + std::to_string(c.lines);
    ASSERT_TRUE(s.WaitFor(last + Crlf + "More... Press any key")) << s.Output();
    EXPECT_EQ(s.Output().find("More"), s.Output().find(last + Crlf) + last.size() + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageLength, testing::ValuesIn(PageLengthCases),
                         [](const testing::TestParamInfo<PageLengthCase>& p) { return p.param.name; });

// The length is asked as each page starts: a window made smaller at a
// pause gives a shorter next page.
TEST(PageLengthResized, AtAPause)
{
    Paging run(NumberedLines(60), {"yn"});
    Session& s = run.s;
    ASSERT_TRUE(s.WaitFor("line 24" + Crlf + "More... Press any key"));
    s.Resize(11);
    s.Type(" ");
    ASSERT_TRUE(s.WaitFor("line 34" + Crlf + "More... Press any key")) << s.Output();
}

// ---- The way out ---------------------------------------------------------------

// On a terminal a way out that leaves a row begun ends it, so the shell's
// prompt starts on its own row; where the row is empty nothing is added.
TEST(RowEnd, CtrlCAtTheFinalQuestion)
{
    for (const std::string& file : {std::string("hello\r\n"), std::string()}) {
        Paging run(file, {"yn"});
        Session& s = run.s;
        const std::string shown = file.empty() ? "" : Crlf + "hello";
        ASSERT_TRUE(s.WaitFor(Banner() + shown));
        s.Type("\x03");
        EXPECT_EQ(s.Wait(), 99);
        EXPECT_EQ(s.Output(), Banner() + shown + (file.empty() ? "" : Crlf));
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
    }
}

// Without a terminal too, so that a log holds whole lines ("Continue?" and
// then the next program's text on a line of its own): by Ctrl-C, the end of
// the keys or a signal.
TEST(RowEnd, LfWithoutATerminal)
{
    for (const std::string keys : {"\x03", ""}) {
        const Result r = RunNoTerminal({"\"Continue?\"", "yn"}, keys);
        EXPECT_EQ(r.exitCode, 99) << testing::PrintToString(keys);
        EXPECT_EQ(r.output, WithoutTerminal(Banner()) + "Continue?\n") << testing::PrintToString(keys);
    }
    RunOptions o;
    o.terminal = false;
    o.keepStdinOpen = true;
    Session s({"\"Continue?\"", "yn"}, o);
    ASSERT_TRUE(s.WaitFor("Continue?"));
    ASSERT_TRUE(s.WaitUntilWaiting());
    s.Signal(SIGTERM);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), WithoutTerminal(Banner()) + "Continue?\n");
}

// Without a terminal every row PLYN ends ends in LF alone; the banner's
// second line keeps its trailing blanks.
TEST(LineEnds, LfWithoutATerminal)
{
    TempDir dir;
    const Result r = RunNoTerminal({dir.Write("f.txt", NumberedLines(25)), "yn", "/D"}, " y");
    EXPECT_EQ(r.exitCode, 1);
    std::string want =
        "PLYN key prompt and text pager.  Copyright (c) 2026 the PLYN developers.\n"
        "Version 1.35         Written and kept by the PLYN project                     \n"
        "\n";
    for (int i = 1; i <= 25; ++i) {
        want += i == 25 ? "\nMore... Press any key\n" : "\n";
        want += "line " + std::to_string(i);
    }
    EXPECT_EQ(r.output, want + "Y\n");
}

// ---- The end of the key source ---------------------------------------------

TEST(EndOfInput, WithoutATerminalEndsWith99)
{
    for (const std::string keys : {"", "x", "\x1b[", "\xc3", "\x1bOP"}) {
        const Result r = RunNoTerminal({"\"Go?\"", "yn"}, keys);
        EXPECT_EQ(r.exitCode, 99) << testing::PrintToString(keys);
        EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?" + Crlf)) << testing::PrintToString(keys);
    }
}

TEST(EndOfInput, WaitsUntilTheInputEnds)
{
    RunOptions o;
    o.terminal = false;
    o.keepStdinOpen = true;
    Session s({"\"Go?\"", "yn", "/B"}, o);
    ASSERT_TRUE(s.WaitFor("Go?"));
    s.Type("x");
    ASSERT_TRUE(s.WaitFor("Go?\a"));  // still waiting after a bad key
    s.CloseStdin();
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_LT(s.CpuSeconds(), 0.5);
}

TEST(EndOfInput, AtAPagerPause)
{
    TempDir dir;
    dir.Write("many.txt", NumberedLines(30));
    RunOptions o;
    o.terminal = false;
    o.workDir = dir.Path();
    Session s({"many.txt", "yn"}, o);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output().substr(s.Output().size() - 22), "More... Press any key\n");
}

// ---- Where keys and text go ---------------------------------------------------

// With a terminal, keys come from it even when standard input is a pipe full
// of other answers, and text goes to it even when standard output is a pipe.
TEST(ConsoleIsTheTerminal, WhateverStandardInputAndOutputAre)
{
    RunOptions o;
    o.stdinData = "yyyy";
    o.stdoutToPipe = true;
    Session s({"\"Go?\"", "yn"}, o);
    ASSERT_TRUE(s.WaitFor("Go?"));
    s.Type("n");
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + "Go?" + Crlf);
    EXPECT_EQ(s.PipedStdout(), "");
}

} // namespace
