// What the outside world can do to a waiting PLYN: signals, the terminal
// going away, closed standard descriptors, a job-control stop. Each ends
// with a defined exit code and the terminal as it was found.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "pty_harness.h"
#include "temp_dir.h"

using namespace plyn_test;

namespace {

const std::string Pause = "More... Press any key";

// PLYN waiting at a prompt, or at the first pause of a three-page file.
struct Waiting {
    const char* name;
    std::vector<std::string> args;
    std::string shown;  // on the screen once it waits
};

const Waiting AtPrompt{"prompt", {"\"Go?\"", "yn"}, "Go?"};
const Waiting AtPause{"pause", {"many.txt", "yn"}, Pause};

std::unique_ptr<Session> StartWaiting(const Waiting& w, const TempDir& dir)
{
    dir.Write("many.txt", NumberedLines(60));
    RunOptions o;
    o.workDir = dir.Path();
    auto s = std::make_unique<Session>(w.args, o);
    if (!s->WaitFor(w.shown))
        ADD_FAILURE() << w.name << ": never waited; " << testing::PrintToString(s->Output());
    return s;
}

struct SignalCase {
    const char* name;
    int number;  // 0 and -1: SIGRTMIN and SIGRTMAX, known only at run time
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

int NumberOf(const SignalCase& c)
{
    return c.number == 0 ? SIGRTMIN : c.number == -1 ? SIGRTMAX : c.number;
}

// Every signal whose default ends the process.
const SignalCase EndingSignals[] = {
    {"HUP", SIGHUP}, {"INT", SIGINT}, {"QUIT", SIGQUIT}, {"TERM", SIGTERM}, {"USR1", SIGUSR1},
    {"USR2", SIGUSR2}, {"ALRM", SIGALRM}, {"VTALRM", SIGVTALRM}, {"PROF", SIGPROF}, {"XCPU", SIGXCPU},
    {"XFSZ", SIGXFSZ}, {"POLL", SIGPOLL}, {"STKFLT", SIGSTKFLT}, {"PWR", SIGPWR}, {"RTMIN", 0},
    {"RTMAX", -1},
};

// Those that stand for a fault of the program's own.
const SignalCase CrashSignals[] = {
    {"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"ILL", SIGILL}, {"FPE", SIGFPE},
    {"ABRT", SIGABRT}, {"TRAP", SIGTRAP}, {"SYS", SIGSYS},
};

// Sends the signal while PLYN waits at a prompt and at a pause, and checks
// the end: the code, the terminal as it was found, the row begun ended.
void ExpectEndBySignal(const SignalCase& c, int wantCode)
{
    for (const Waiting& w : {AtPrompt, AtPause}) {
        TempDir dir;
        auto s = StartWaiting(w, dir);
        const std::string before = s->Output();
        s->Signal(NumberOf(c));
        EXPECT_EQ(s->Wait(), wantCode) << w.name;
        EXPECT_TRUE(SameModes(s->ModesBefore(), s->ModesNow())) << w.name;
        EXPECT_EQ(s->Output(), before + "\r\n") << w.name;
    }
}

class EndingSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, EndsWith99AndRestoresTheTerminal)
{
    ExpectEndBySignal(GetParam(), 99);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(EndingSignals),
                         [](const testing::TestParamInfo<SignalCase>& p) { return p.param.name; });

class CrashSignal : public testing::TestWithParam<SignalCase> {};

// It still dies by the signal, as whatever runs it expects, but hands the
// terminal back first.
TEST_P(CrashSignal, RestoresTheTerminalAndDiesByIt)
{
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // inherited: no core files from the test
    ExpectEndBySignal(GetParam(), 128 + NumberOf(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Signals, CrashSignal, testing::ValuesIn(CrashSignals),
                         [](const testing::TestParamInfo<SignalCase>& p) { return p.param.name; });

// A signal ignored when PLYN starts (nohup, trap '' INT TERM) stays
// ignored; one that was not still ends PLYN with 99.
struct IgnoredCase {
    const char* name;
    const char* ignored;        // for the shell's trap
    std::vector<int> survived;  // sent first; PLYN waits on
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

const IgnoredCase IgnoredCases[] = {
    {"HupAsByNohup", "HUP", {SIGHUP}},
    {"IntAndTerm", "INT TERM", {SIGINT, SIGTERM}},
};

class IgnoredAtStart : public testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredAtStart, StaysIgnored)
{
    const IgnoredCase& c = GetParam();
    for (const int last : {0, SIGQUIT}) {  // 0: the user answers
        RunOptions o;
        o.program = "/bin/sh";
        Session s({"-c", std::string("trap '' ") + c.ignored + "; exec " + PlynShellCommand() +
                             " '\"Go?\"' yn"},
                  o);
        ASSERT_TRUE(s.WaitFor("Go?"));
        for (const int sig : c.survived)
            s.Signal(sig);
        ASSERT_TRUE(s.WaitUntilWaiting());
        if (last == 0)
            s.Type("n");
        else
            s.Signal(last);
        EXPECT_EQ(s.Wait(), last == 0 ? 2 : 99);
        EXPECT_TRUE(SameModes(s.ModesBefore(), s.ModesNow()));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart, testing::ValuesIn(IgnoredCases),
                         [](const testing::TestParamInfo<IgnoredCase>& p) { return p.param.name; });

// The terminal window closes. PLYN hears of it by SIGHUP as the session
// leader, or, with that signal blocked, by the end of its key input; either
// way it ends at once instead of spinning.
TEST(HangUp, MasterClosedEndsWith99WithoutSpinning)
{
    for (const Waiting& w : {AtPrompt, AtPause}) {
        for (const bool blockHup : {false, true}) {
            sigset_t hup, old;
            sigemptyset(&hup);
            sigaddset(&hup, SIGHUP);
            if (blockHup)  // the child inherits the mask
                sigprocmask(SIG_BLOCK, &hup, &old);
            TempDir dir;
            auto s = StartWaiting(w, dir);
            if (blockHup)
                sigprocmask(SIG_SETMASK, &old, nullptr);
            s->CloseMaster();
            EXPECT_EQ(s->Wait(std::chrono::seconds(5)), 99) << w.name << " hup blocked " << blockHup;
            EXPECT_LT(s->CpuSeconds(), 0.5) << w.name << " hup blocked " << blockHup;
        }
    }
}

// With no terminal, standard output's reader has gone: an exit code, not a
// death by SIGPIPE.
TEST(ClosedOutput, BrokenPipeEndsWith99)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{},  // usage screen
                                                 std::vector<std::string>{"\"Go?\"", "yn"}}) {
        RunOptions o;
        o.terminal = false;
        o.closeStdout = true;
        o.stdinData = "y";
        Session s(args, o);
        EXPECT_EQ(s.Wait(), 99) << args.size();
    }
}

// Runs PLYN with no terminal and standard descriptor fd closed (0 or 1);
// the others are pipes. Returns the exit code and what reached stdout.
Result RunWithClosed(int fd, const std::vector<std::string>& args, const std::string& keys,
                     const std::string& dir)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        for (int p : {in[0], in[1], out[0], out[1]})
            close(p);
        close(fd);
        if (chdir(dir.c_str()) != 0)
            _exit(120);
        ExecPlyn(args);
    }
    close(in[0]);
    close(out[1]);
    // A plyn that has already ended leaves its input unread: no SIGPIPE for
    // the test, and no error.
    signal(SIGPIPE, SIG_IGN);
    if (!keys.empty() && write(in[1], keys.data(), keys.size()) < 0 && errno != EPIPE)
        throw std::runtime_error("write");
    close(in[1]);
    std::string output;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
        output.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), output};
}

// A closed standard input is an empty key source. In particular the file
// PLYN pages must not take its place: a file larger than the reader's
// buffer would otherwise answer the pause itself.
TEST(ClosedDescriptors, StandardInputClosed)
{
    TempDir dir;
    dir.Write("big.txt", NumberedLines(29) + std::string(400000, 'x') + "\r\n" + NumberedLines(3));
    Result r = RunWithClosed(0, {"big.txt", "yn"}, "", dir.Path());
    EXPECT_EQ(r.exitCode, 99);
    ASSERT_GE(r.output.size(), Pause.size() + 1);
    EXPECT_EQ(r.output.substr(r.output.size() - Pause.size() - 1), Pause + "\n");
    r = RunWithClosed(0, {"\"Go?\"", "yn"}, "", dir.Path());
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.output, WithoutTerminal(Banner() + "Go?\r\n"));
}

TEST(ClosedDescriptors, StandardOutputClosed)
{
    TempDir dir;
    dir.Write("one.txt", "hello\r\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"\"Go?\"", "yn"}, std::vector<std::string>{"one.txt", "yn"}}) {
        const Result r = RunWithClosed(1, args, "y", dir.Path());
        EXPECT_EQ(r.exitCode, 99) << args[0];
    }
}

// ---- Job control ----------------------------------------------------------------

template <class Pred>
bool Eventually(Pred pred)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// PLYN as a job of a job-control shell: the shell leads the session, runs
// PLYN in a process group of its own in the foreground, takes the terminal
// back when PLYN stops and continues it in the foreground or background as
// told. (In a group with no such shell a stop would be ignored.)
class ShellJob {
public:
    explicit ShellJob(const std::vector<std::string>& args)
    {
        termios t{};
        t.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
        t.c_oflag = OPOST | ONLCR;
        t.c_cflag = CS8 | CREAD | CLOCAL;
        t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
        t.c_cc[VINTR] = 3;
        t.c_cc[VSUSP] = 26;
        t.c_cc[VMIN] = 1;
        cfsetspeed(&t, B38400);
        int report[2], command[2];
        if (openpty(&master_, &slave_, nullptr, &t, nullptr) != 0 || pipe(report) != 0 ||
            pipe(command) != 0)
            throw std::runtime_error("openpty");
        tcgetattr(slave_, &before_);
        shell_ = fork();
        if (shell_ == 0) {
            close(report[0]);
            close(command[1]);
            close(master_);
            RunShell(args, report[1], command[0]);
        }
        close(report[1]);
        close(command[0]);
        report_ = report[0];
        command_ = command[1];
        if (read(report_, &job_, sizeof job_) != sizeof job_)
            throw std::runtime_error("job pid");
    }
    ~ShellJob()
    {
        if (!done_) {
            kill(job_, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        for (int fd : {master_, slave_, report_, command_})
            close(fd);
    }

    pid_t Job() const { return job_; }
    bool WaitFor(const std::string& needle)
    {
        return Eventually([&] {
            Pump();
            return output_.find(needle) != std::string::npos;
        });
    }
    void Type(const std::string& keys)
    {
        if (write(master_, keys.data(), keys.size()) < 0)
            throw std::runtime_error("type");
    }
    // True once the shell reports the job stopped.
    bool WaitStopped()
    {
        pollfd p{report_, POLLIN, 0};
        char c = 0;
        return poll(&p, 1, 5000) == 1 && read(report_, &c, 1) == 1 && c == 'S';
    }
    void Continue(bool foreground)
    {
        const char c = foreground ? 'f' : 'b';
        if (write(command_, &c, 1) != 1)
            throw std::runtime_error("command");
    }
    int Wait()
    {
        int status = 0;
        if (!Eventually([&] {
                Pump();
                return waitpid(shell_, &status, WNOHANG) == shell_;
            }))
            return -1;
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    termios Modes() const
    {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    bool ModesAsFound() const { return SameModes(before_, Modes()); }
    // Writes to the terminal as the shell does while the job is stopped.
    void ShellWrites(const std::string& text)
    {
        if (write(slave_, text.data(), text.size()) < 0)
            throw std::runtime_error("shell write");
    }
    void SetModes(const termios& t) { tcsetattr(slave_, TCSANOW, &t); }

private:
    [[noreturn]] void RunShell(const std::vector<std::string>& args, int report, int command)
    {
        signal(SIGTTOU, SIG_IGN);  // as shells do, to hand the terminal around
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            tcsetpgrp(slave_, getpid());
            signal(SIGTTOU, SIG_DFL);
            for (int fd : {0, 1, 2})
                dup2(slave_, fd);
            ExecPlyn(args);
        }
        setpgid(job, job);
        tcsetpgrp(slave_, job);
        if (write(report, &job, sizeof job) != sizeof job)
            _exit(126);
        for (;;) {
            int status = 0;
            if (waitpid(job, &status, WUNTRACED) < 0)
                continue;
            if (!WIFSTOPPED(status))
                _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            tcsetpgrp(slave_, getpgrp());
            char c = 'S';
            if (write(report, &c, 1) != 1 || read(command, &c, 1) != 1)
                _exit(125);
            if (c == 'f')
                tcsetpgrp(slave_, job);
            kill(job, SIGCONT);
        }
    }
    void Pump()
    {
        pollfd p{master_, POLLIN, 0};
        char buf[4096];
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            output_.append(buf, static_cast<size_t>(n));
        }
    }
    int master_ = -1, slave_ = -1, report_ = -1, command_ = -1;
    pid_t shell_ = -1, job_ = -1;
    bool done_ = false;
    termios before_{};
    std::string output_;
};

// Stopped from outside (kill -TSTP), PLYN hands the terminal back as it was
// found; brought back to the foreground, it takes it over again and goes on
// waiting.
TEST(JobControl, StopRestoresTheTerminalAndForegroundResumes)
{
    ShellJob job({"\"Go?\"", "yn", "/D"});
    ASSERT_TRUE(job.WaitFor("Go?"));
    ASSERT_FALSE(job.ModesAsFound());
    kill(job.Job(), SIGTSTP);
    ASSERT_TRUE(job.WaitStopped());
    EXPECT_TRUE(job.ModesAsFound());
    job.Continue(true);
    ASSERT_TRUE(Eventually([&] { return !job.ModesAsFound(); }));
    job.Type("n");
    EXPECT_TRUE(job.WaitFor("Go?N\r\n"));
    EXPECT_EQ(job.Wait(), 2);
    EXPECT_TRUE(job.ModesAsFound());
}

// The shell writes its own rows at the stop and at fg; PLYN, with its modes
// back, shows the row it waits on again on a row of its own, whether the
// stop was asked for (TSTP) or forced (STOP).
TEST(JobControl, ForegroundAgainShowsTheRowWaitedOn)
{
    TempDir dir;
    const std::string many = dir.Write("many.txt", NumberedLines(60));
    const std::pair<std::vector<std::string>, std::string> waits[] = {
        {{"\"Go?\"", "yn", "/D"}, "Go?"},
        {{many, "yn"}, Pause},
    };
    for (const auto& [args, row] : waits) {
        for (const int stop : {SIGTSTP, SIGSTOP}) {
            ShellJob job(args);
            ASSERT_TRUE(job.WaitFor(row));
            kill(job.Job(), stop);
            ASSERT_TRUE(job.WaitStopped());
            job.ShellWrites("\n[1]+  Stopped\nplyn\n");
            job.Continue(true);
            // After SIGSTOP the shell's LF is not made CR LF: PLYN's modes stay.
            EXPECT_TRUE(job.WaitFor("\n\r" + row)) << row << " " << stop;
            EXPECT_FALSE(job.ModesAsFound()) << row << " " << stop;
            if (row == Pause)
                continue;
            job.Type("n");
            EXPECT_TRUE(job.WaitFor("Go?N\r\n"));
            EXPECT_EQ(job.Wait(), 2);
        }
    }
}

// True while pid sleeps in poll (on a terminal epoll_pwait, built portable
// pselect), where PLYN waits for keys.
bool SleepsInPoll(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] != 'S')
        return false;
    std::ifstream sc("/proc/" + std::to_string(pid) + "/syscall");
    long nr = -1;
    if (!(sc >> nr))
        return false;
#ifdef SYS_poll
    if (nr == SYS_poll)
        return true;
#endif
    return nr == SYS_ppoll || nr == SYS_epoll_pwait || nr == SYS_pselect6;
}

// Continued in the background, PLYN leaves the terminal alone and waits;
// in the foreground again it takes the terminal over and reads on.
TEST(JobControl, BackgroundLeavesTheTerminalAloneForegroundTakesItBack)
{
    ShellJob job({"\"Go?\"", "yn"});
    ASSERT_TRUE(job.WaitFor("Go?"));
    kill(job.Job(), SIGTSTP);
    ASSERT_TRUE(job.WaitStopped());
    job.Continue(false);
    ASSERT_TRUE(Eventually([&] { return SleepsInPoll(job.Job()); }));
    EXPECT_TRUE(job.ModesAsFound());
    kill(job.Job(), SIGTSTP);
    ASSERT_TRUE(job.WaitStopped());
    job.Continue(true);
    ASSERT_TRUE(Eventually([&] { return !job.ModesAsFound(); }));
    job.Type("y");
    EXPECT_EQ(job.Wait(), 1);
    EXPECT_TRUE(job.ModesAsFound());
}

// Stopped and then ended in the background (the shell's kill %1: SIGTERM,
// then SIGCONT), PLYN leaves the modes the shell has set meanwhile alone.
TEST(JobControl, EndedInTheBackgroundLeavesTheShellsModes)
{
    ShellJob job({"\"Go?\"", "yn"});
    ASSERT_TRUE(job.WaitFor("Go?"));
    kill(job.Job(), SIGTSTP);
    ASSERT_TRUE(job.WaitStopped());
    termios lineEditor = job.Modes();
    lineEditor.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    job.SetModes(lineEditor);
    kill(job.Job(), SIGTERM);
    job.Continue(false);
    EXPECT_EQ(job.Wait(), 99);
    EXPECT_TRUE(SameModes(job.Modes(), lineEditor));
}

} // namespace
