// Signals on POSIX. A handler only notes that its signal came; the key
// wait, the other waits and the writes look at the notes and act (end with
// 99, stop), so nothing runs inside a handler but a crash's restore. No
// handler restarts what it cuts into: a blocked wait or write ends with
// EINTR and its caller looks at the notes at once.
#include "platform/posix/layer.h"

#include <errno.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

#include "platform/platform.h"

// Linux tells a continue after a stop from one that finds PLYN running: an
// epoll wait ends with EINTR after a stop, while a SIGCONT neither blocked
// nor handled is dropped unseen. So there SIGCONT is kept blocked and let in
// only during the key wait; elsewhere every continue counts as one after a
// stop.
#if defined(__linux__) && !defined(PLYN_PORTABLE)
#define PLYN_SEES_STOPS 1
#endif

namespace {

volatile sig_atomic_t Ending;     // a signal that ends PLYN came
volatile sig_atomic_t StopAsked;  // SIGTSTP came
volatile sig_atomic_t Continued;  // SIGCONT came (where each one counts)
bool JobControl;
// The signals noted here that were not blocked when PLYN started.
sigset_t Noted;
sigset_t AtStart;

void OnEnding(int)
{
    Ending = 1;
}

void OnStop(int)
{
    StopAsked = 1;
}

[[maybe_unused]] void OnContinue(int)
{
    Continued = 1;
}

// A fault of PLYN's own, or a signal meant to make it dump core: the
// terminal is handed back (tcsetattr may be called here), then the signal
// does what it would have done.
void OnCrash(int sig)
{
    LeaveTerminal();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered on return; a fault also strikes again
}

void Handle(int sig, void (*handler)(int))
{
    struct sigaction sa{};
    sa.sa_handler = handler;
    sigfillset(&sa.sa_mask);  // no other signal cuts into a handler
    sigaction(sig, &sa, nullptr);
}

void Note(int sig, void (*handler)(int))
{
    Handle(sig, handler);
    if (!sigismember(&AtStart, sig))
        sigaddset(&Noted, sig);
}

// A signal ignored when PLYN started (nohup, trap '' INT) stays ignored,
// as whoever started PLYN asked.
void NoteUnlessIgnored(int sig, void (*handler)(int))
{
    struct sigaction was{};
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN)
        return;
    Note(sig, handler);
}

[[noreturn]] void EndOnSignal()
{
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, nullptr);
    Ending = 0;  // the way out writes, and looks again
    ExitNow(ExitError);
}

#if defined(PLYN_SEES_STOPS)
// The SIGCONT that continued PLYN waits, blocked: taken, it is seen once.
bool TakePendingContinue()
{
    sigset_t pending;
    if (sigpending(&pending) != 0 || !sigismember(&pending, SIGCONT))
        return false;
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    const timespec none{};
    while (sigtimedwait(&cont, nullptr, &none) == SIGCONT) {
    }
    return true;
}
#endif

// Stopped from outside (kill -TSTP, or Ctrl-Z with the break check on):
// hand the terminal back as it was found, stop, and take it over again once
// continued, as full-screen tools do.
void StopHere()
{
    RestoreTerminal();
    Handle(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    sigset_t tstp, was;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, &was);  // stops here if it was held
    sigprocmask(SIG_SETMASK, &was, nullptr);
    Handle(SIGTSTP, OnStop);
    ApplyModes();
#if defined(PLYN_SEES_STOPS)
    TakePendingContinue();
#endif
}

} // namespace

void StartSignals()
{
    sigprocmask(SIG_BLOCK, nullptr, &AtStart);
    sigemptyset(&Noted);
    static const int ending[] = {
        SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
        SIGXCPU, SIGXFSZ,
#if defined(SIGPOLL)
        SIGPOLL,
#endif
#if defined(SIGSTKFLT)
        SIGSTKFLT,
#endif
#if defined(SIGPWR)
        SIGPWR,
#endif
    };
    static const int crashing[] = {
        SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS,
#if defined(SIGEMT)
        SIGEMT,
#endif
    };
    for (const int sig : ending)
        NoteUnlessIgnored(sig, OnEnding);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        NoteUnlessIgnored(sig, OnEnding);
#endif
    for (const int sig : crashing)
        Handle(sig, OnCrash);
    // A closed output is an error to report through the exit code, not a
    // death by signal.
    signal(SIGPIPE, SIG_IGN);
}

void StartJobControl()
{
    JobControl = true;
    NoteUnlessIgnored(SIGTSTP, OnStop);
    // Even ignored or blocked, SIGCONT continues a stopped PLYN, which then
    // needs its modes back.
#if defined(PLYN_SEES_STOPS)
    signal(SIGCONT, SIG_DFL);
    sigset_t cont;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_BLOCK, &cont, nullptr);
#else
    Note(SIGCONT, OnContinue);
#endif
}

bool ActOnSignals()
{
    if (Ending != 0)
        EndOnSignal();
    if (StopAsked == 0)
        return false;
    StopAsked = 0;
    StopHere();
    return true;
}

bool TakeContinue()
{
    if (!JobControl)
        return false;
#if defined(PLYN_SEES_STOPS)
    if (!TakePendingContinue())
        return false;
#else
    if (Continued == 0)
        return false;
    Continued = 0;
#endif
    ApplyModes();
    return true;
}

SignalsOutside::SignalsOutside()
{
    sigprocmask(SIG_BLOCK, &Noted, &saved_);
    in_ = saved_;
}

SignalsOutside::~SignalsOutside()
{
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

const sigset_t* SignalsOutside::LetIn([[maybe_unused]] bool withContinue)
{
    in_ = saved_;
    for (int sig = 1; sig < NSIG; ++sig)
        if (sigismember(&Noted, sig) == 1)
            sigdelset(&in_, sig);
#if defined(PLYN_SEES_STOPS)
    if (withContinue && JobControl)
        sigdelset(&in_, SIGCONT);
#endif
    return &in_;
}

int PollWithMask(pollfd* fds, nfds_t n, int timeoutMs, const sigset_t* mask)
{
    timespec t{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    timespec* const limit = timeoutMs < 0 ? nullptr : &t;
#if defined(__linux__) && !defined(PLYN_PORTABLE)
    return ppoll(fds, n, limit, mask);
#else
    // pselect, which every POSIX system has, for the few descriptors here.
    fd_set in, out;
    FD_ZERO(&in);
    FD_ZERO(&out);
    int top = -1;
    for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].events & POLLIN)
            FD_SET(fds[i].fd, &in);
        if (fds[i].events & POLLOUT)
            FD_SET(fds[i].fd, &out);
        top = fds[i].fd > top ? fds[i].fd : top;
    }
    const int ready = pselect(top + 1, &in, &out, nullptr, limit, mask);
    for (nfds_t i = 0; i < n && ready > 0; ++i) {
        fds[i].revents = 0;
        if (FD_ISSET(fds[i].fd, &in))
            fds[i].revents |= POLLIN;
        if (FD_ISSET(fds[i].fd, &out))
            fds[i].revents |= POLLOUT;
    }
    return ready;
#endif
}

int PollActing(pollfd* fds, nfds_t n, int timeoutMs)
{
    SignalsOutside outside;
    ActOnSignals();
    return PollWithMask(fds, n, timeoutMs, outside.LetIn());
}
