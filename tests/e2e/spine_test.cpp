// The front end as users meet it: banner, usage screen, command-line rules,
// terminal modes.
#include <gtest/gtest.h>
#include <signal.h>

#include "pty_harness.h"

using namespace plyn_test;

namespace {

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

TEST(Banner, LinesFitTheirColumns)
{
    const std::string b = Banner();
    const size_t end1 = b.find("\r\n");
    const size_t end2 = b.find("\r\n", end1 + 2);
    EXPECT_LE(end1, 79u);
    const std::string line2 = b.substr(end1 + 2, end2 - end1 - 2);
    ASSERT_EQ(line2.size(), 78u);
    EXPECT_EQ(line2.substr(0, 12), "Version 1.35");
    EXPECT_EQ(line2.substr(12, 9), std::string(9, ' '));
    EXPECT_NE(line2[21], ' ');
    EXPECT_NE(line2[56], ' ');
    EXPECT_EQ(line2.substr(57), std::string(21, ' '));
}

TEST(Usage, TooFewWordsOnATerminal)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"readme.txt"}, {"", ""}}) {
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
    EXPECT_EQ(r.output, Banner() + UsageScreen);
}

TEST(Usage, TextGoesToTheTerminalWhenStdoutIsRedirected)
{
    RunOptions o;
    o.stdoutToPipe = true;
    Session s({}, o);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), Banner() + UsageScreen);
    EXPECT_EQ(s.PipedStdout(), "");
}

TEST(Syntax, InvalidSwitchEndsWithoutLineEnd)
{
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"readme.txt", "yn", "/X"}, {"readme.txt", "yn", "/"}, {"\"Go\"", "yn", "/D", "/Q"}}) {
        Session s(args);
        EXPECT_EQ(s.Wait(), 99);
        EXPECT_EQ(s.Output(), Banner() + "Invalid calling syntax!");
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
    }
}

TEST(Modes, RestoredAfterSigterm)
{
    Session s({"\"Go?\"", "yn"});
    ASSERT_TRUE(s.WaitFor("Go?"));
    EXPECT_FALSE(SameModes(s.ModesBefore(), s.ModesNow()));
    s.Signal(SIGTERM);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

} // namespace
