// Keys without a terminal from one input shared by several programs in turn,
// as in a script: each plyn takes only the keys it uses, and whatever comes
// after them is there for the next reader, whichever way plyn ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

enum class Input { Pipe, File, Socket };

std::string NameOf(Input k)
{
    switch (k) {
    case Input::Pipe: return "Pipe";
    case Input::File: return "File";
    case Input::Socket: return "Socket";
    }
    return "?";
}

void PrintTo(Input k, std::ostream* os) { *os << NameOf(k); }

// The shared input, filled and closed for writing before the first run. The
// test keeps a descriptor on it to read what the runs have left.
class KeyInput {
public:
    KeyInput(Input kind, const std::string& keys)
    {
        if (kind == Input::File) {
            fd_ = open(dir_.Write("keys", keys).c_str(), O_RDONLY);
            return;
        }
        int ends[2];
        if (kind == Input::Pipe ? pipe(ends) != 0 : socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
            throw std::runtime_error("pipe");
        // Small enough for the pipe or socket to hold it all.
        if (write(ends[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
            throw std::runtime_error("write keys");
        close(ends[1]);
        fd_ = ends[0];
    }
    ~KeyInput() { close(fd_); }
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;

    // plyn, no terminal, standard input on this input, as a shell redirects it.
    std::unique_ptr<Session> Start(const std::vector<std::string>& args,
                                   const std::vector<std::string>& env = {}) const
    {
        RunOptions o;
        o.terminal = false;
        o.program = "/bin/bash";
        o.env = env;
        const std::string fd = std::to_string(fd_);
        std::vector<std::string> a = {"-c", "exec \"$0\" \"$@\" <&" + fd + " " + fd + "<&-"};
        const std::vector<std::string> plyn = PlynCommand();
        a.insert(a.end(), plyn.begin(), plyn.end());
        a.insert(a.end(), args.begin(), args.end());
        return std::make_unique<Session>(a, o);
    }

    // Everything the runs have not taken.
    std::string Rest() const
    {
        std::string rest;
        char buf[4096];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
            rest.append(buf, static_cast<size_t>(n));
        return rest;
    }

private:
    TempDir dir_;
    int fd_ = -1;
};

struct Run {
    std::vector<std::string> args;  // "@" stands for a 49-line file: two pauses
    int exitCode;
};

struct SequenceCase {
    const char* name;
    std::string keys;
    std::vector<Run> runs;  // one after another on the same input
    std::string rest;       // left for whatever reads next
    std::vector<std::string> env = {};
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

const std::string Go = "\"Go?\"";
const std::string Up = "\"Up?\"";

const SequenceCase SequenceCases[] = {
    {"OneAnswer", "xy", {{{Go, "yn"}, 1}}, ""},
    {"BadKeyThenAnswerThenTheNextPrompt", "xnyleft", {{{"\"A\"", "yn"}, 2}, {{"\"B\"", "yn"}, 1}}, "left"},
    // Cursor up is 0 then H; F1 is 0 then ';'. The rest of a sequence is
    // never left to the next program.
    {"EscapeSequencesTakenWhole", "\033[Ay\033OPn",
     {{{Up, "H"}, 1}, {{Go, "yn"}, 1}, {{"\"F1?\"", ";y"}, 1}}, "n"},
    {"Utf8KeysTakenWhole", "éäñleft",
     {{{"\"Wähle:\"", "xä"}, 2}, {{"\"Sí?\"", "ñ"}, 1}}, "left", {"LC_ALL=C.UTF-8"}},
    {"OneKeyPerPageThenTheQuestionThenAPrompt", "  yn left", {{{"@", "yn"}, 1}, {{Go, "yn"}, 2}}, " left"},
    {"BadKeysThenAnswerThenThePager", "qqqn  y", {{{Go, "yn"}, 2}, {{"@", "ny"}, 2}}, ""},
    // Thousands of cursor-down keys (0 then P, both bad): three bytes each,
    // so sequences straddle wherever the input is cut into reads.
    {"ManySequencesThenAnswer", Repeat("\033[B", 3000) + "\033[Anleft",
     {{{Up, "H"}, 1}, {{Go, "yn"}, 2}}, "left"},
    {"EndOfInputAfterTheLastAnswer", "yx", {{{Go, "yn"}, 1}, {{Go, "yn"}, 99}}, ""},
};

class KeysInSequence : public testing::TestWithParam<std::tuple<SequenceCase, Input>> {};

TEST_P(KeysInSequence, EachRunTakesOnlyItsOwnKeys)
{
    const auto& [c, kind] = GetParam();
    TempDir dir;
    const std::string pages = dir.Write("pages.txt", NumberedLines(49));
    KeyInput input(kind, c.keys);
    for (size_t i = 0; i < c.runs.size(); ++i) {
        std::vector<std::string> args = c.runs[i].args;
        for (std::string& a : args)
            if (a == "@")
                a = pages;
        EXPECT_EQ(input.Start(args, c.env)->Wait(), c.runs[i].exitCode) << "run " << i + 1;
    }
    EXPECT_EQ(input.Rest(), c.rest);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeysInSequence,
                         testing::Combine(testing::ValuesIn(SequenceCases),
                                          testing::Values(Input::Pipe, Input::File, Input::Socket)),
                         [](const testing::TestParamInfo<KeysInSequence::ParamType>& p) {
                             return std::string(std::get<0>(p.param).name) + "_" +
                                    NameOf(std::get<1>(p.param));
                         });

class KeysLeft : public testing::TestWithParam<Input> {};

// Ended by a signal while the pager waits for more of its file, after a
// key was taken at the pause: the keys after it are still there.
TEST_P(KeysLeft, WhenASignalEndsTheRun)
{
    TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    KeyInput input(GetParam(), " left");
    const auto s = input.Start({fifo, "yn"});
    int w = -1;
    for (int i = 0; i < 500 && w < 0; ++i) {
        w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // once plyn has it open
        if (w < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(w, 0);
    const std::string lines = NumberedLines(25);
    ASSERT_EQ(write(w, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_TRUE(s->WaitFor("line 25")) << testing::PrintToString(s->Output());
    s->Signal(SIGTERM);
    EXPECT_EQ(s->Wait(), 99);
    close(w);
    EXPECT_EQ(input.Rest(), "left");
}

INSTANTIATE_TEST_SUITE_P(Inputs, KeysLeft, testing::Values(Input::Pipe, Input::File, Input::Socket),
                         [](const testing::TestParamInfo<Input>& p) { return NameOf(p.param); });

// A key cut short by the end of input is no key: the run ends with 99 and
// leaves its bytes as they were. (Read a byte at a time, as from a socket,
// the bytes so far are taken.)
// Built with the POSIX fallbacks, plyn reads a pipe that way too.
class UnfinishedKey : public testing::TestWithParam<Input> {};

#if defined(PLYN_PORTABLE)
constexpr bool PipeReadByBytes = true;
#else
constexpr bool PipeReadByBytes = false;
#endif

TEST_P(UnfinishedKey, StaysInTheInput)
{
    const bool taken = PipeReadByBytes && GetParam() == Input::Pipe;
    for (const std::string tail : {"\033[", "\033[1;5", "\xc3"}) {
        KeyInput input(GetParam(), "x" + tail);
        EXPECT_EQ(input.Start({Go, "yn"})->Wait(), 99) << testing::PrintToString(tail);
        EXPECT_EQ(input.Rest(), taken ? "" : tail);
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnfinishedKey, testing::Values(Input::Pipe, Input::File),
                         [](const testing::TestParamInfo<Input>& p) { return NameOf(p.param); });

} // namespace
