// Keys at the pager's pauses, where a platform lets Ctrl-C end the run and
// where paging goes on, over the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"
#include "front/driver.h"

namespace {

struct Case {
    const char* name;
    bool breakEnds;                   // what PauseBreakEnds answers
    std::vector<std::string> bursts;  // one for each wait, in turn
    int exitCode;
    int linesShown;                   // of 73, three pauses
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string CtrlC = "\x03";
// Ctrl-@ (Ctrl-Space): 0, then the scan code 3 held for the next read.
const std::string CtrlAt("\0\x03", 2);

const Case Cases[] = {
    {"CtrlCAtTheFirstPauseEnds", true, {CtrlC}, 99, 24},
    {"CtrlCAtTheSecondPauseEnds", true, {" ", CtrlC}, 99, 48},
    {"CtrlCGoesOnWherePagingGoesOn", false, {CtrlC, CtrlC, CtrlC, "y"}, 1, 73},
    {"OtherKeysGoOn", true, {" ", "n", " ", "y"}, 1, 73},
    // The held 3 answers the second pause and is no Ctrl-C.
    {"ScanCodeThreeIsNoBreak", true, {CtrlAt, " ", "y"}, 1, 73},
    // After a held scan code has answered a pause, Ctrl-C is one again.
    {"CtrlCAfterAnExtendedKeyEnds", true, {std::string("\0;", 2), CtrlC}, 99, 72},
};

class PauseKeys : public testing::TestWithParam<Case> {};

TEST_P(PauseKeys, Run)
{
    const Case& c = GetParam();
    fake::Reset();
    fake::SetPauseBreakEnds(c.breakEnds);
    std::string file;
    for (int i = 1; i <= 73; ++i)
        file += "line " + std::to_string(i) + "\r\n";
    fake::SetFile("F.TXT", file);
    fake::SetTail(" f.txt y");
    fake::TypeKeys("x");  // typed ahead: the first flush takes it, and each burst
                          // then answers its wait
    for (const std::string& b : c.bursts)
        fake::TypeKeys(b);
    ASSERT_TRUE(fake::RunToExit([] { RunPlyn(); }));
    EXPECT_EQ(fake::ExitCode(), c.exitCode) << fake::Transcript();
    const std::string& out = fake::Output();
    const std::string last = "line " + std::to_string(c.linesShown);
    EXPECT_NE(out.find(last), std::string::npos) << out;
    EXPECT_EQ(out.find("line " + std::to_string(c.linesShown + 1)), std::string::npos) << out;
    EXPECT_EQ(fake::KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PauseKeys, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

} // namespace
