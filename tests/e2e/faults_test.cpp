// What the outside world can do to a waiting PLYN: signals, the terminal
// going away, closed standard descriptors, a job-control stop. Each ends
// with a defined exit code and the terminal as it was found.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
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

TEST(Signals, FromOutsideEndWith99AndRestoreTheTerminal)
{
    for (const Waiting& w : {AtPrompt, AtPause}) {
        for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
            TempDir dir;
            auto s = StartWaiting(w, dir);
            const std::string before = s->Output();
            s->Signal(sig);
            EXPECT_EQ(s->Wait(), 99) << w.name << " " << strsignal(sig);
            EXPECT_TRUE(SameModes(s->ModesBefore(), s->ModesNow())) << w.name << " " << strsignal(sig);
            EXPECT_EQ(s->Output(), before) << w.name << " " << strsignal(sig);
        }
    }
}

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

// In a forked child: becomes plyn with args.
[[noreturn]] void ExecPlyn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    const std::string path = PlynPath();
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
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
    if (!keys.empty() && write(in[1], keys.data(), keys.size()) < 0)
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
    ASSERT_GE(r.output.size(), Pause.size());
    EXPECT_EQ(r.output.substr(r.output.size() - Pause.size()), Pause);
    r = RunWithClosed(0, {"\"Go?\"", "yn"}, "", dir.Path());
    EXPECT_EQ(r.exitCode, 99);
    EXPECT_EQ(r.output, Banner() + "Go?");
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

// ---- A job-control stop ------------------------------------------------------

char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
}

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

// PLYN as a foreground job under a job-control shell: a session leader owns
// the terminal and runs PLYN in a process group of its own, so a stop is
// really a stop (an orphaned group would ignore it).
class ForegroundJob {
public:
    explicit ForegroundJob(const std::vector<std::string>& args)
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
        if (openpty(&master_, &slave_, nullptr, &t, nullptr) != 0)
            throw std::runtime_error("openpty");
        tcgetattr(slave_, &before_);
        int report[2];
        if (pipe(report) != 0)
            throw std::runtime_error("pipe");
        shell_ = fork();
        if (shell_ == 0) {
            close(report[0]);
            close(master_);
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            const pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(slave_, getpid());
                signal(SIGTTOU, SIG_DFL);
                for (int fd : {0, 1, 2})
                    dup2(slave_, fd);
                ExecPlyn(args);
            }
            setpgid(job, job);
            if (write(report[1], &job, sizeof job) != sizeof job)
                _exit(126);
            int status = 0;
            while (waitpid(job, &status, 0) < 0) {
            }
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        close(report[1]);
        if (read(report[0], &job_, sizeof job_) != sizeof job_)
            throw std::runtime_error("job pid");
        close(report[0]);
    }
    ~ForegroundJob()
    {
        if (shell_ > 0 && !done_) {
            kill(job_, SIGKILL);
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        close(master_);
        close(slave_);
    }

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
    pid_t Job() const { return job_; }
    bool ModesAsFound() const
    {
        termios now{};
        tcgetattr(slave_, &now);
        return SameModes(before_, now);
    }

private:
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
    int master_ = -1, slave_ = -1;
    pid_t shell_ = -1, job_ = -1;
    bool done_ = false;
    termios before_{};
    std::string output_;
};

// Stopped from outside (kill -TSTP), PLYN hands the terminal back as it was
// found; continued, it takes it over again and goes on waiting.
TEST(JobControl, StopRestoresTheTerminalAndContinueResumes)
{
    ForegroundJob job({"\"Go?\"", "yn", "/D"});
    ASSERT_TRUE(job.WaitFor("Go?"));
    ASSERT_FALSE(job.ModesAsFound());
    kill(job.Job(), SIGTSTP);
    ASSERT_TRUE(Eventually([&] { return ProcessState(job.Job()) == 'T'; }));
    EXPECT_TRUE(job.ModesAsFound());
    kill(job.Job(), SIGCONT);
    ASSERT_TRUE(Eventually([&] { return !job.ModesAsFound(); }));
    job.Type("n");
    EXPECT_TRUE(job.WaitFor("Go?N\r\n"));
    EXPECT_EQ(job.Wait(), 2);
    EXPECT_TRUE(job.ModesAsFound());
}

} // namespace
