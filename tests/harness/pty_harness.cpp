#include "pty_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace plyn_test {

std::string PlynPath()
{
    if (const char* p = getenv("PLYN_BINARY"))
        return p;
    return PLYN_BINARY_DEFAULT;
}

std::vector<std::string> PlynCommand()
{
    std::vector<std::string> words;
    if (const char* e = getenv("PLYN_EMULATOR")) {
        const std::string line = e;
        size_t at = 0;
        while ((at = line.find_first_not_of(' ', at)) != std::string::npos) {
            const size_t end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end;
        }
    }
    words.push_back(PlynPath());
    return words;
}

std::string PlynShellCommand()
{
    std::string cmd;
    for (const std::string& w : PlynCommand()) {
        if (!cmd.empty())
            cmd += ' ';
        cmd += '\'';
        for (const char ch : w)
            cmd += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        cmd += '\'';
    }
    return cmd;
}

namespace {

void SetCloexec(int fd)
{
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Bytes the process has read so far, from /proc/PID/io.
long long CharsRead(pid_t pid)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == "rchar:")
            return value;
    return -1;
}

// The system call the process waits in, or -1 when it runs or is gone; with
// third, also the third of its arguments as the kernel shows it.
long SyscallOf(pid_t pid, std::string* third = nullptr)
{
    std::ifstream sc("/proc/" + std::to_string(pid) + "/syscall");
    long nr = -1;
    if (!(sc >> nr))
        return -1;  // "running", or the process is gone
    if (third != nullptr) {
        std::string first, second;
        sc >> first >> second >> *third;
    }
    return nr;
}

} // namespace

// True once the process has ended (or was never there).
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() || line[paren + 2] == 'Z';
}

// A poll without a time limit, not a peek: a zero timeout is plyn looking at
// the keyboard between reads of its file. On a terminal plyn waits for keys
// in epoll_pwait, which tells a stop; built portable, it waits in pselect.
bool WaitsForInput(pid_t pid)
{
    std::string timeout;
    const long nr = SyscallOf(pid, &timeout);
#ifdef SYS_poll
    if (nr == SYS_poll)
        return timeout != "0x0";
#endif
    return nr == SYS_ppoll || nr == SYS_epoll_pwait || nr == SYS_pselect6;
}

void ExecPlyn(const std::vector<std::string>& args, const RunOptions& o)
{
    // Every signal at its default, as a shell starts a job in the
    // foreground: plyn keeps a signal ignored at its start, so a suite run
    // in the background (INT and QUIT ignored) or under nohup would
    // otherwise test something else. The mask is left as the test set it.
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    if (!o.workDir.empty() && chdir(o.workDir.c_str()) != 0)
        _exit(120);
    for (const std::string& e : o.env)
        putenv(strdup(e.c_str()));
    std::vector<std::string> words = o.program.empty() ? PlynCommand() : std::vector<std::string>{o.program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // PATH is searched only for an emulator named without a folder.
    execvp(argv[0], argv.data());
    _exit(127);
}

Session::Session(const std::vector<std::string>& args, const RunOptions& o)
{
    // Writing to a plyn that has ended must not kill the test with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec: a plyn holding the other ends of its own pipes would
    // never see the end of its input, nor a reader that has gone.
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    int out[2] = {-1, -1};
    if ((o.stdoutToPipe || !o.terminal) && pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    if (o.terminal) {
        termios t{};
        t.c_iflag = ICRNL | IXON | BRKINT | IUTF8;
        t.c_oflag = OPOST | ONLCR;
        t.c_cflag = CS8 | CREAD | CLOCAL;
        t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
        t.c_cc[VINTR] = 3;
        t.c_cc[VQUIT] = 28;
        t.c_cc[VERASE] = 127;
        t.c_cc[VKILL] = 21;
        t.c_cc[VEOF] = 4;
        t.c_cc[VSUSP] = 26;
        t.c_cc[VSTART] = 17;
        t.c_cc[VSTOP] = 19;
        t.c_cc[VMIN] = 1;
        cfsetispeed(&t, B38400);
        cfsetospeed(&t, B38400);
        winsize ws{o.rows, 80, 0, 0};
        if (openpty(&master_, &slave_, nullptr, &t, &ws) != 0)
            throw std::runtime_error("openpty");
        SetCloexec(master_);
        SetCloexec(slave_);
        tcgetattr(slave_, &before_);
        if (o.outputStopped)
            HoldOutput(true);
        if (!o.typeAhead.empty()) {
            // Once the echo is back the keys sit in the terminal's queue, so
            // plyn finds them however fast it starts.
            Type(o.typeAhead);
            if (!WaitForRaw(EchoOf(o.typeAhead)))
                throw std::runtime_error("type-ahead echo");
        }
    }
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        setsid();
        if (o.terminal) {
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(o.stdinIsPipe ? in[0] : slave_, 0);
            dup2(o.stdoutToPipe ? out[1] : slave_, 1);
            dup2(slave_, 2);
        } else {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
        }
        ExecPlyn(args, o);
    }
    close(in[0]);
    stdinW_ = in[1];
    SetCloexec(stdinW_);
    if (out[1] >= 0) {
        close(out[1]);
        outR_ = out[0];
        SetCloexec(outR_);
        if (o.closeStdout) {
            close(outR_);
            outR_ = -1;
        }
    }
    if (o.terminal && !o.stdinIsPipe) {
        Type(o.stdinData);
    } else if (!o.stdinData.empty()) {
        // A plyn that has already ended (usage, a refused file) leaves its
        // input unread: not an error for the test.
        const std::string& d = o.stdinData;
        const ssize_t w = write(stdinW_, d.data(), d.size());
        if (w != static_cast<ssize_t>(d.size()) && !(w < 0 && errno == EPIPE))
            throw std::runtime_error("stdin write");
    }
    if (!o.terminal && !o.keepStdinOpen)
        CloseStdin();
}

Session::~Session()
{
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, stdinW_, outR_})
        if (fd >= 0)
            close(fd);
}

void Session::Type(const std::string& bytes)
{
    if (bytes.empty())
        return;
    const int fd = master_ >= 0 ? master_ : stdinW_;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("type");
}

bool Session::TypeAndWaitTaken(const std::string& bytes, std::chrono::milliseconds timeout)
{
    const long long before = CharsRead(pid_);
    if (before < 0)
        return false;
    Type(bytes);
    const long long want = before + static_cast<long long>(bytes.size());
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Read, and back in the wait: whatever the read set off has run.
    while (CharsRead(pid_) < want || !WaitsForInput(pid_)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        Pump(2);
    }
    return true;
}

bool Session::WaitUntilWaiting(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!WaitsForInput(pid_)) {
        if (exited_ || std::chrono::steady_clock::now() >= until)
            return false;
        Pump(2);
    }
    return true;
}

void Session::Pump(int timeoutMs)
{
    pollfd fds[2];
    int n = 0;
    if (master_ >= 0)
        fds[n++] = {master_, POLLIN, 0};
    if (outR_ >= 0)
        fds[n++] = {outR_, POLLIN, 0};
    if (n == 0) {
        usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return;
    }
    if (poll(fds, static_cast<nfds_t>(n), timeoutMs) <= 0)
        return;
    char buf[65536];
    for (int i = 0; i < n; ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0)
            continue;
        const ssize_t got = read(fds[i].fd, buf, sizeof buf);
        if (got > 0) {
            std::string& dst = (fds[i].fd == master_ || master_ < 0) ? output_ : piped_;
            dst.append(buf, static_cast<size_t>(got));
        } else if (fds[i].fd == outR_) {
            close(outR_);
            outR_ = -1;
        }
    }
}

bool Session::WaitFor(const std::string& needle, std::chrono::milliseconds timeout)
{
    if (!WaitForRaw(needle, timeout))
        return false;
    // On a terminal plyn writes what it shows before it throws type-ahead
    // away, so a key typed the moment the text shows may be thrown away
    // with it; a user is never that fast. Wait until plyn waits for keys
    // (or has ended, or keeps busy for long).
    if (master_ < 0 || pid_ <= 0)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!WaitsForInput(pid_) && !Ended(pid_) && std::chrono::steady_clock::now() < until)
        Pump(2);
    return true;
}

bool Session::WaitForRaw(const std::string& needle, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (output_.find(needle) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        Pump(20);
    }
    return true;
}

int Session::Wait(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        rusage ru{};
        const pid_t r = wait4(pid_, &status_, WNOHANG, &ru);
        if (r == pid_) {
            exited_ = true;
            cpuSeconds_ = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                          static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            exited_ = true;
            return -1;
        }
        Pump(10);
    }
    // Drain what is left.
    for (int i = 0; i < 5; ++i)
        Pump(5);
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    if (WIFSIGNALED(status_))
        return 128 + WTERMSIG(status_);
    return -1;
}

long long Session::BytesRead() const
{
    return CharsRead(pid_);
}

long Session::OwnMemoryKiB() const
{
    // Counted from the page tables, which /proc/PID/smaps walks: the
    // process-wide counters behind VmRSS and VmHWM lag by up to a few
    // hundred KiB on some kernels. The pages of program and library files
    // are left out: the kernel maps as many of them around each fault as
    // the page cache holds ("fault-around"), so their number follows the
    // load and the cache, not plyn.
    struct Mapping {
        std::string path;
        long rss = 0, anonymous = 0, swap = 0;
    };
    std::vector<Mapping> maps;
    std::set<std::string> code;  // files with an executable mapping
    std::ifstream smaps("/proc/" + std::to_string(pid_) + "/smaps");
    if (!smaps)
        return -1;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string perms, offset, dev, inode, path;
            in >> perms >> offset >> dev >> inode;
            std::getline(in >> std::ws, path);
            maps.push_back({path});
            if (perms.find('x') != std::string::npos && !path.empty() && path[0] == '/')
                code.insert(path);
            continue;
        }
        if (maps.empty())
            continue;
        long kib = 0;
        in >> kib;
        if (first == "Rss:")
            maps.back().rss = kib;
        else if (first == "Anonymous:")
            maps.back().anonymous = kib;
        else if (first == "Swap:")
            maps.back().swap = kib;
    }
    long own = 0;
    for (const Mapping& m : maps) {
        own += m.anonymous + m.swap;
        // Pages of a data file mapped into memory are plyn's own doing.
        if (!m.path.empty() && m.path[0] == '/' && code.count(m.path) == 0)
            own += m.rss - m.anonymous;
    }
    return own;
}

void Session::Signal(int sig)
{
    kill(pid_, sig);
}

void Session::CloseMaster()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
    // Without our slave descriptor the terminal hangs up at once.
    if (slave_ >= 0)
        close(slave_);
    slave_ = -1;
}

void Session::Resize(unsigned short rows)
{
    winsize ws{rows, 80, 0, 0};
    ioctl(master_, TIOCSWINSZ, &ws);
}

void Session::HoldOutput(bool hold)
{
    tcflow(slave_, hold ? TCOOFF : TCOON);
}

int Session::KeysQueued() const
{
    int n = 0;
    return ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
}

bool Session::WaitsToWrite() const
{
    return SyscallOf(pid_) == SYS_write;
}

void Session::CloseStdin()
{
    if (stdinW_ >= 0)
        close(stdinW_);
    stdinW_ = -1;
}

termios Session::ModesNow() const
{
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

Result RunNoTerminal(const std::vector<std::string>& args, const std::string& stdinData,
                     const std::vector<std::string>& env, const std::string& workDir)
{
    RunOptions o;
    o.terminal = false;
    o.stdinData = stdinData;
    o.env = env;
    o.workDir = workDir;
    Session s(args, o);
    const int code = s.Wait();
    return {code, s.Output()};
}

std::string Banner()
{
    return "PLYN key prompt and text pager.  Copyright (c) 2026 the PLYN developers.\r\n"
           "Version 1.35         Written and kept by the PLYN project                     \r\n"
           "\r\n";
}

std::string WithoutTerminal(const std::string& onATerminal)
{
    std::string s;
    for (size_t i = 0; i < onATerminal.size(); ++i)
        if (!(onATerminal[i] == '\r' && i + 1 < onATerminal.size() && onATerminal[i + 1] == '\n'))
            s += onATerminal[i];
    return s;
}

std::string EchoOf(const std::string& typed)
{
    std::string echo;
    for (const char ch : typed) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n') {
            echo += "\r\n";
        } else if ((c < 32 && c != '\t') || c == 127 || (c >= 128 && c < 160)) {
            echo += '^';
            echo += static_cast<char>(c ^ 0x40);
        } else {
            echo += static_cast<char>(c);
        }
    }
    return echo;
}

bool SameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

} // namespace plyn_test
