// Runs the built plyn as a user meets it: on a pseudo-terminal that is its
// controlling terminal, or with no terminal at all (a new session, pipes).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

namespace plyn_test {

// Path of the plyn binary under test (PLYN_BINARY in the environment, or
// the path the build compiled in).
std::string PlynPath();

// The words that start it: PLYN_EMULATOR's blank-separated words first when
// that is set (qemu-aarch64 -L /usr/aarch64-linux-gnu, for a plyn of another
// processor), then the path. PlynShellCommand quotes them for sh -c.
std::vector<std::string> PlynCommand();
std::string PlynShellCommand();

struct RunOptions {
    bool terminal = true;          // false: new session, no controlling terminal
    std::string stdinData;         // what standard input holds
    bool stdinIsPipe = true;       // with terminal: standard input is this pipe, not the tty
    bool stdoutToPipe = false;     // with terminal: standard output goes to a pipe
    bool closeStdout = false;      // without terminal: standard output's reader has gone
    bool keepStdinOpen = false;    // without terminal: more keys come later through Type
    std::vector<std::string> env;  // extra NAME=VALUE settings
    std::string workDir;           // empty: the current one
    // With terminal: keys typed before plyn starts. They wait in the terminal's
    // queue, and the terminal echoes them (printable keys and ESC sequences).
    std::string typeAhead;
    // Empty: plyn. Otherwise this program runs with args instead (for example
    // /bin/sh -c running plyn several times on one input).
    std::string program;
    unsigned short rows = 25;      // with terminal: the window's height (80 columns)
    bool outputStopped = false;    // with terminal: output held from the start, as by Ctrl-S
};

class Session {
public:
    Session(const std::vector<std::string>& args, const RunOptions& options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends bytes as if typed (terminal) or appends them to standard input.
    void Type(const std::string& bytes);
    // Types bytes and waits until plyn has read them all and waits for more.
    // Use once plyn is running (after its first output); false on timeout.
    bool TypeAndWaitTaken(const std::string& bytes,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits until plyn waits for input (a key, or a writer of its file), so
    // that keys typed next are not type-ahead that a flush may throw away:
    // what a test sees on screen may be written before that flush. False on
    // timeout or when plyn has ended.
    bool WaitUntilWaiting(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads output until it contains needle or timeout (false). On a
    // terminal, then also until plyn waits for keys, so that a key typed
    // next is not thrown away by a flush that follows the text.
    bool WaitFor(const std::string& needle, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Only until the output contains needle: to type while plyn is busy.
    bool WaitForRaw(const std::string& needle,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Waits for the exit and collects the rest of the output. Returns the exit
    // code, 128+N for death by signal N, or -1 on timeout (then it is killed).
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void Signal(int sig);
    // Closes the terminal's master side, as when a terminal window closes.
    void CloseMaster();
    // Changes the window's height, as when the terminal window is resized.
    void Resize(unsigned short rows);
    // Holds or lets go the terminal's output, as Ctrl-S and Ctrl-Q do on a
    // real one: while held, a write of plyn's waits.
    void HoldOutput(bool hold);
    // Bytes typed and not yet read from the terminal.
    int KeysQueued() const;
    // True while plyn waits in a write.
    bool WaitsToWrite() const;
    void CloseStdin();

    const std::string& Output() const { return output_; }  // terminal or stdout bytes
    const std::string& PipedStdout() const { return piped_; }
    termios ModesBefore() const { return before_; }
    termios ModesNow() const;  // the terminal's modes as they are now
    pid_t Pid() const { return pid_; }
    double CpuSeconds() const { return cpuSeconds_; }
    // While plyn runs: the memory of its own, in KiB (or -1): pages it has
    // written (data, stack, buffers, swapped out or not) and pages of data
    // files it maps, but not the pages of its program and library code.
    // plyn frees nothing, so this is also its peak so far.
    long OwnMemoryKiB() const;
    // While plyn runs: the bytes its reads have returned so far, or -1.
    long long BytesRead() const;

private:
    void Pump(int timeoutMs);
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;   // kept open so the terminal outlives the child
    int stdinW_ = -1;  // write end of standard input
    int outR_ = -1;    // read end of the piped standard output
    std::string output_;
    std::string piped_;
    termios before_{};
    bool exited_ = false;
    int status_ = 0;
    double cpuSeconds_ = 0;
};

struct Result {
    int exitCode;
    std::string output;
};

// Runs with no controlling terminal: keys from stdinData, text to stdout;
// in workDir when it is not empty.
Result RunNoTerminal(const std::vector<std::string>& args, const std::string& stdinData = "",
                     const std::vector<std::string>& env = {}, const std::string& workDir = "");

// In a forked child: becomes plyn (or options.program) with args, as a shell
// would start it.
[[noreturn]] void ExecPlyn(const std::vector<std::string>& args, const RunOptions& options = {});

// The banner as plyn writes it, CR LF line ends and the empty row included.
std::string Banner();

// Text as plyn writes it without a terminal: the same, but each row it
// ends (CR LF on a terminal) ends in LF alone.
std::string WithoutTerminal(const std::string& onATerminal);

// What the harness's cooked terminal echoes for bytes typed: printable bytes
// as they are, control codes as ^X, CR as CR LF.
std::string EchoOf(const std::string& typed);

// True while process pid waits in poll, where plyn waits for keys.
bool WaitsForInput(pid_t pid);

// True once the process has ended (or was never there).
bool Ended(pid_t pid);

// Same termios flags and control characters that matter for restoring.
bool SameModes(const termios& a, const termios& b);

} // namespace plyn_test
