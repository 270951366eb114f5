// The wait for a key and its clock: the unattended timeout runs once per
// key, whatever comes meanwhile that is no key; and only the keys used
// leave an input that keeps getting more.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "paging.h"
#include "pty_harness.h"

using namespace plyn_test;

namespace {

const std::string Go = "\"Go?\"";

// Does `poke` every 300 ms while plyn runs, at most 20 times: true when
// plyn ended meanwhile. A clock that each poke started again would never
// run out of its 2 seconds before the pokes end.
bool EndsWhilePoked(Session& s, const std::function<void()>& poke)
{
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (Ended(s.Pid()))
            return true;
        poke();
    }
    return Ended(s.Pid());
}

struct NoKeyCase {
    const char* name;
    std::string bytes;  // sent again and again; they make no key
};

void PrintTo(const NoKeyCase& c, std::ostream* os) { *os << c.name; }

const NoKeyCase NoKeyCases[] = {
    {"FocusReports", "\033[I\033[O"},
    {"MouseReport", "\033[M !!"},
    {"KeyReleaseOfAListedKey", "\033[121;1:3u"},
    {"C1Control", "\xc2\x85"},
};

class NoKeyBytes : public testing::TestWithParam<std::tuple<NoKeyCase, bool>> {};

// The timeout's key comes 2 seconds after the wait for a key began, on a
// terminal and on a pipe, however often bytes that make no key arrive.
TEST_P(NoKeyBytes, LeaveTheClockRunning)
{
    const NoKeyCase& c = std::get<0>(GetParam());
    const bool terminal = std::get<1>(GetParam());
    RunOptions o;
    o.terminal = terminal;
    o.keepStdinOpen = !terminal;
    o.env = {"PLYN_TIMEOUT=2,y"};
    Session s({Go, "ny", "/D"}, o);
    auto shown = [&](const std::string& screen) { return terminal ? screen : WithoutTerminal(screen); };
    ASSERT_TRUE(s.WaitFor(shown(Banner()) + "Go?")) << testing::PrintToString(s.Output());
    EXPECT_TRUE(EndsWhilePoked(s, [&] { s.Type(c.bytes); }));
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), shown(Banner() + "Go?Y" + Crlf));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoKeyBytes,
                         testing::Combine(testing::ValuesIn(NoKeyCases), testing::Bool()),
                         [](const testing::TestParamInfo<NoKeyBytes::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) +
                                    (std::get<1>(p.param) ? "_Terminal" : "_Pipe");
                         });

// A SIGCONT that finds plyn running (it was never stopped) neither starts
// the clock again nor shows the row again. (The portable build cannot tell
// such a continue from one after a stop.)
TEST(KeyWait, ContinueWithoutAStopChangesNothing)
{
#if defined(PLYN_PORTABLE)
    GTEST_SKIP() << "every continue counts as one after a stop here";
#endif
    RunOptions o;
    o.env = {"PLYN_TIMEOUT=2,y"};
    Session s({Go, "ny", "/D"}, o);
    ASSERT_TRUE(s.WaitFor(Banner() + "Go?"));
    EXPECT_TRUE(EndsWhilePoked(s, [&] { s.Signal(SIGCONT); }));
    EXPECT_EQ(s.Wait(), 2);
    EXPECT_EQ(s.Output(), Banner() + "Go?Y" + Crlf);
    EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
}

// Keys piped to plyn while it waits, and more behind them: it takes only
// the keys it uses and the next program reads on from there, as in
// printf 'xyX' | (plyn '"Go?"' yn; cat).
struct LiveCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> bursts;  // each sent once plyn waits for it
    int exitCode;
    std::string rest;                 // what cat gets
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.name; }

const LiveCase LiveCases[] = {
    {"KeyAndMoreInOneBurst", {Go, "yn"}, {"yX"}, 1, "X"},
    {"BadKeyThenKeyAndMore", {Go, "yn"}, {"x", "nleft"}, 2, "left"},
    {"SequenceAndMore", {"\"Up?\"", "H"}, {"\033[Ay\033[B"}, 1, "y\033[B"},
    {"CharacterAndMore", {"\"W\xc3\xa4hle:\"", "\xc3\xa4"}, {"\xc3\xa4\xc3\xa4"}, 1, "\xc3\xa4"},
};

class LivePipe : public testing::TestWithParam<LiveCase> {};

TEST_P(LivePipe, LeavesTheRestForTheNextProgram)
{
    const LiveCase& c = GetParam();
    RunOptions o;
    o.terminal = false;
    o.keepStdinOpen = true;
    o.program = "/bin/sh";
    o.env = {"LC_ALL=C.UTF-8"};
    std::string command = PlynShellCommand();
    for (const std::string& a : c.args)
        command += " '" + a + "'";
    Session s({"-c", command + "; echo \"[$?]\"; cat"}, o);
    for (const std::string& burst : c.bursts) {
        ASSERT_TRUE(s.WaitForRaw(c.args[0].substr(1, c.args[0].size() - 2)));
        // plyn is the shell's child; wait until it waits for keys.
        pid_t plyn = -1;
        for (int i = 0; i < 500 && (plyn < 0 || !WaitsForInput(plyn)); ++i) {
            std::ifstream children("/proc/" + std::to_string(s.Pid()) + "/task/" +
                                   std::to_string(s.Pid()) + "/children");
            children >> plyn;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(plyn > 0 && WaitsForInput(plyn));
        s.Type(burst);
    }
    s.CloseStdin();
    EXPECT_EQ(s.Wait(), 0);
    const std::string tail = "[" + std::to_string(c.exitCode) + "]\n" + c.rest;
    ASSERT_GE(s.Output().size(), tail.size()) << testing::PrintToString(s.Output());
    EXPECT_EQ(s.Output().substr(s.Output().size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(Cases, LivePipe, testing::ValuesIn(LiveCases),
                         [](const testing::TestParamInfo<LiveCase>& p) { return p.param.name; });

} // namespace
