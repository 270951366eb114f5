// The order of the core's calls into the platform, where only the fake can
// see it: the flushes and the tone around each read of the question, the
// pause's reads and flushes, and what ends a run. The terminal tests see
// these only by their effects.
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "front/driver.h"

namespace {

const std::string Crlf = "\r\n";
const std::string Banner =
    "<breakcheck off>"
    "PLYN key prompt and text pager.  Copyright (c) 2026 the PLYN developers.\r\n"
    "Version 1.35         Written and kept by the PLYN project                     \r\n"
    "\r\n";
const std::string Tone = "<sound 945><delay 170><nosound>";
const std::string More = "More... Press any key";

std::string Key(int code)
{
    return "<key " + std::to_string(code) + ">";
}

// An extended key as typed: 0, then its scan code.
std::string Ext(char scan)
{
    return std::string(1, '\0') + scan;
}

// Lines first to last of a file of numbered lines, each after its line end.
std::string Shown(int first, int last)
{
    std::string s;
    for (int i = first; i <= last; ++i)
        s += Crlf + std::to_string(i);
    return s;
}

std::string NumberedLines(int n)
{
    std::string s;
    for (int i = 1; i <= n; ++i)
        s += std::to_string(i) + Crlf;
    return s;
}

struct Case {
    const char* name;
    std::string tail;
    std::string file;                 // LINES.TXT's bytes
    std::vector<std::string> bursts;  // the first is typed before PLYN starts
    std::string transcript;           // after the banner
    void (*setUp)() = nullptr;        // more of the fake's state, if any
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const std::string Paged25 = "<open LINES.TXT 0>" + Shown(1, 24) + Crlf + More;

const Case Cases[] = {
    // A flush before each read: the key typed ahead is never read.
    {"PromptFlushesBeforeEachRead", "\"Go?\" yn", "", {"y", "x", "n"},
     "Go?<flush>" + Key('x') + "<flush>" + Key('n') + Crlf + "<exit 2>"},
    {"PromptWithoutFlushesTakesTypeAhead", "\"Go?\" yn /K", "", {"xn"},
     "Go?" + Key('x') + Key('n') + Crlf + "<exit 2>"},
    // The tone for a refused key comes after the next pass's flush.
    {"BeepAfterTheFlush", "\"Go?\" yn /B", "", {"y", "x", "n"},
     "Go?<flush>" + Key('x') + "<flush>" + Tone + Key('n') + Crlf + "<exit 2>"},
    {"BeepWithoutFlushes", "\"Go?\" yn /B /K", "", {"xn"},
     "Go?" + Key('x') + Tone + Key('n') + Crlf + "<exit 2>"},
    // An extended key's 0 draws a flush, /K or not, and no tone; its scan
    // code (H, cursor up) survives the flush and is refused with a tone.
    {"ExtendedKeyNoBeep", "\"Go?\" yn /B /K", "", {Ext('H') + "y", "n"},
     "Go?" + Key(0) + "<flush>" + Key('H') + Tone + Key('n') + Crlf + "<exit 2>"},
    // F1's scan code is the semicolon, taken when listed; its 0 draws a
    // flush of its own before the next pass's.
    {"ExtendedKeyScanAnswers", "\"Go?\" ;y", "", {"y", Ext(';')},
     "Go?<flush>" + Key(0) + "<flush><flush>" + Key(';') + Crlf + "<exit 1>"},
    {"EchoBeforeTheLineEnd", "\"Go?\" yn /D", "", {"y", "n"},
     "Go?<flush>" + Key('n') + "N" + Crlf + "<exit 2>"},
    {"CtrlCAtThePrompt", "\"Go?\" yn /D", "", {"y", "\x03"},
     "Go?<flush>" + Key(3) + "<exit 99>"},
    // Pages: 24 lines and no pause; 25 and a pause before the 25th, none
    // before the first. The pause flushes before and after its read
    // whatever /K says: the n typed ahead of it and the n typed with its
    // key are never read.
    {"NoPauseFor24Lines", "lines.txt yn", NumberedLines(24), {"n", "y"},
     "<open LINES.TXT 0>" + Shown(1, 24) + "<close 0><flush>" + Key('y') + Crlf + "<exit 1>"},
    {"PauseBefore25thLine", "lines.txt yn", NumberedLines(25), {"n", " n", "y"},
     Paged25 + "<flush>" + Key(' ') + "<flush>" + Crlf + "25<close 0><flush>" + Key('y') +
         Crlf + "<exit 1>"},
    {"PauseFlushesWithoutFlushes", "lines.txt yn /K", NumberedLines(25), {"n", " n", "y"},
     Paged25 + "<flush>" + Key(' ') + "<flush>" + Crlf + "25<close 0>" + Key('y') + Crlf +
         "<exit 1>"},
    // Ctrl-C at a pause goes on paging where the platform says so (DOS), and
    // ends the run where it does not (the native builds).
    {"CtrlCAtAPauseGoesOn", "lines.txt yn", NumberedLines(25), {"n", "\x03", "y"},
     Paged25 + "<flush>" + Key(3) + "<flush>" + Crlf + "25<close 0><flush>" + Key('y') + Crlf +
         "<exit 1>"},
    {"CtrlCAtAPauseEnds", "lines.txt yn", NumberedLines(25), {"n", "\x03", "y"},
     Paged25 + "<flush>" + Key(3) + "<exit 99>", [] { fake::SetPauseBreakEnds(true); }},
    // An extended key at a pause leaves its scan code to the question.
    {"ExtendedKeyAtAPause", "lines.txt y;", NumberedLines(25), {"n", Ext(';')},
     Paged25 + "<flush>" + Key(0) + "<flush>" + Crlf + "25<close 0><flush>" + Key(';') + Crlf +
         "<exit 2>"},
    {"CtrlCAtTheQuestion", "lines.txt yn", "hello", {"y", "\x03"},
     "<open LINES.TXT 0>\r\nhello<close 0><flush>" + Key(3) + "<exit 99>"},
    // A failed close is told at the question, before its first flush.
    {"CloseErrorHeldUntilTheQuestion", "lines.txt yn", "hello", {"y", "y"},
     "<open LINES.TXT 0>\r\nhello<close 101>Runtime error 101 at CloseText.\r\n<exit 101>",
     [] { fake::FailClose(101); }},
    {"EmptyFileAsksAtOnce", "lines.txt yn", "", {"y", "n"},
     "<open LINES.TXT 0><close 0><flush>" + Key('n') + Crlf + "<exit 2>"},
    {"MissingFile", "nofile.txt yn", "", {"y"},
     "<open NOFILE.TXT 2>Error reading NOFILE.TXT Program abort...\r\n<exit 99>"},
};

// The run in a child process of its own: a failed close stays pending in
// the core for the rest of the process, as it does in the program.
std::string TranscriptOf(const Case& c)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "<no pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        fake::Reset();
        fake::SetTail(c.tail);
        fake::SetFile("lines.txt", c.file);
        if (c.setUp != nullptr)
            c.setUp();
        for (const std::string& burst : c.bursts)
            fake::TypeKeys(burst);
        fake::RunToExit([] { RunPlyn(); });
        const std::string t = fake::Transcript();
        for (size_t done = 0; done < t.size();) {
            const ssize_t n = write(pipeEnds[1], t.data() + done, t.size() - done);
            if (n <= 0)
                _exit(1);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string t;
    char buf[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buf, sizeof buf)) > 0;)
        t.append(buf, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        t += "<child failed>";
    return t;
}

class CoreOrder : public testing::TestWithParam<Case> {};

TEST_P(CoreOrder, Transcript)
{
    const Case& c = GetParam();
    EXPECT_EQ(TranscriptOf(c), Banner + c.transcript);
}

INSTANTIATE_TEST_SUITE_P(Cases, CoreOrder, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& p) { return p.param.name; });

} // namespace
