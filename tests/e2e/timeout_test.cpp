// PLYN_TIMEOUT: a wait for a key that lasts N seconds ends as if its key
// had been typed; on a terminal and without one, and refused when malformed.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "paging.h"
#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

const std::string Bel = "\a";
const std::string Refused =
    "Invalid PLYN_TIMEOUT value! Use N or N,K: N seconds (1-86400), K one key";

// One step: wait until the screen (after the banner) shows text and plyn
// waits for a key, then type keys or stop and continue it.
struct Step {
    std::string screen;
    std::string keys;
    bool stopAndContinue = false;
};

struct TimeoutCase {
    const char* name;
    std::vector<std::string> args;
    std::string timeout;  // PLYN_TIMEOUT's value
    std::vector<Step> steps;
    std::string screen;   // everything after the banner
    int exitCode;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

// True once pid is stopped (state T in /proc), within five seconds.
bool WaitStopped(pid_t pid)
{
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t paren = line.rfind(')');
        if (paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'T')
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const std::string Go = "\"Go?\"";
const std::vector<std::string> Lines25 = LineTexts(25);

const TimeoutCase TerminalCases[] = {
    // The clock's key is upper-cased and echoed like a typed one.
    {"ListedKeyAnswers", {Go, "ny", "/D"}, "1,y", {}, "Go?Y" + Crlf, 2},
    // Not listed: a bad key (one beep each), typed again after each second,
    // until a key typed by the user answers.
    {"UnlistedKeyTypedAgain", {Go, "ny", "/B"}, "1,x", {{"Go?" + Bel + Bel, "n"}},
     "Go?" + Bel + Bel + Crlf, 1},
    {"NoKeyIsCtrlC", {Go, "ny"}, "1", {}, "Go?" + Crlf, 99},
    {"KeyTypedFirstWins", {Go, "ny"}, "60,y", {{"Go?", "n"}}, "Go?" + Crlf, 1},
    // A pause goes on paging; the final question takes the key.
    {"PauseAndQuestion", {"lines.txt", "yn", "/D"}, "1,n", {}, Paged(Lines25) + "N" + Crlf, 2},
    // Ctrl-C, the clock's key without K, ends the run at a pause too.
    {"NoKeyAtAPauseIsCtrlC", {"lines.txt", "yn"}, "1", {}, Paged(LineTexts(24)) + Crlf + More + Crlf, 99},
    // A stop and a continue neither lose the wait nor end it (the question
    // is shown again); nor does a signal that only interrupts it.
    {"StopAndContinueDuringTheWait", {Go, "ny"}, "1,n", {{"Go?", "", true}}, "Go?\rGo?" + Crlf, 1},
    // Empty: no timeout at all.
    {"EmptyIsUnset", {Go, "ny"}, "", {{"Go?", "y"}}, "Go?" + Crlf, 2},
};

class TimeoutOnTerminal : public testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeoutOnTerminal, Run)
{
    const TimeoutCase& c = GetParam();
    TempDir dir;
    std::string file;
    for (const std::string& l : Lines25)
        file += l + Crlf;
    dir.Write("lines.txt", file);
    RunOptions o;
    o.workDir = dir.Path();
    o.env = {"PLYN_TIMEOUT=" + c.timeout};
    Session s(c.args, o);
    for (const Step& step : c.steps) {
        ASSERT_TRUE(s.WaitFor(Banner() + step.screen)) << testing::PrintToString(s.Output());
        if (step.stopAndContinue) {
            s.Signal(SIGWINCH);
            s.Signal(SIGSTOP);
            ASSERT_TRUE(WaitStopped(s.Pid()));
            s.Signal(SIGCONT);
        }
        s.Type(step.keys);
    }
    EXPECT_EQ(s.Wait(), c.exitCode);
    EXPECT_EQ(s.Output(), Banner() + c.screen);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeoutOnTerminal, testing::ValuesIn(TerminalCases),
                         [](const testing::TestParamInfo<TimeoutCase>& p) { return p.param.name; });

// Without a terminal the clock runs while the input has nothing to read.
TEST(TimeoutWithoutTerminal, AnOpenInputWithNoKeysTimesOut)
{
    RunOptions o;
    o.terminal = false;
    o.keepStdinOpen = true;
    o.env = {"PLYN_TIMEOUT=1,y"};
    Session s({Go, "ny", "/D"}, o);
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), WithoutTerminal(Banner() + "Go?Y" + Crlf));
}

TEST(TimeoutWithoutTerminal, PipedKeysComeFirst)
{
    const Result r = RunNoTerminal({Go, "ny"}, "xn", {"PLYN_TIMEOUT=60,y"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?" + Crlf));
}

// A value of any other form: one line, before the banner, and 99. A key of
// code 32 or less would split the key list's words, so no list holds it.
TEST(TimeoutRefused, MalformedValues)
{
    const char* values[] = {"0", "86401", "99999999999", "-1", "+5", "x", "5,", "5,ab", "5;y",
                            " 5", "5 ", "5 ,y", "1,\xd0\xb4\xd0\xb4", "1,\xff", "1,\xd0", ",y",
                            "5, ", "5,\t", "5,\r", "5,\x1b", "5,\x01"};
    for (const char* v : values) {
        const Result r = RunNoTerminal({Go, "ny"}, "y", {std::string("PLYN_TIMEOUT=") + v});
        EXPECT_EQ(r.exitCode, 99) << v;
        EXPECT_EQ(r.output, Refused + "\n") << v;
    }
}

TEST(TimeoutRefused, OnATerminalTheRowEnds)
{
    RunOptions o;
    o.env = {"PLYN_TIMEOUT=86401"};
    Session s({Go, "ny"}, o);
    EXPECT_EQ(s.Wait(), 99);
    EXPECT_EQ(s.Output(), Refused + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

// The limits, the lowest key (!, 33) and a key with a code above 127 are
// taken.
TEST(TimeoutAccepted, LimitsAndAPcKey)
{
    for (const char* v : {"86400", "1,\xc3\xa4", "005", "1,!"}) {
        const Result r = RunNoTerminal({Go, "n\xc3\xa4"}, "\xc3\xa4", {std::string("PLYN_TIMEOUT=") + v});
        EXPECT_EQ(r.exitCode, 2) << v;
    }
}

// Any one character is the clock's key, upper-cased like a typed one; one
// typed decomposed is composed first.
TEST(TimeoutAccepted, AnyCharacterIsTheKey)
{
    struct Case {
        const char* value;
        const char* list;
        int exitCode;
    };
    const Case cases[] = {
        {"1,\xd0\xb4", "\xd0\xb4\xd0\xbd", 1},                 // д answers дн
        {"1,\xd0\x94", "\xd0\xbd\xd0\xb4", 2},                 // Д answers нд
        {"1,\xe2\x82\xac", "n\xe2\x82\xac", 2},                // €
        {"1,\xf0\x9f\x98\x80", "n\xf0\x9f\x98\x80", 2},      // an emoji
        {"1,e\xcc\x81", "n\xc3\xa9", 2},                      // e and U+0301 answer é
    };
    for (const Case& c : cases) {
        RunOptions o;
        o.terminal = false;
        o.keepStdinOpen = true;
        o.env = {std::string("PLYN_TIMEOUT=") + c.value, "LC_ALL=C.UTF-8"};
        Session s({Go, c.list}, o);
        EXPECT_EQ(s.Wait(), c.exitCode) << c.value;
    }
}

} // namespace
