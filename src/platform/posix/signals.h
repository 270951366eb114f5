// Signals on POSIX. The handlers only note what came; the waits and the
// writes act on it, so nothing runs inside a handler but a crash's restore.
#pragma once

#include <poll.h>
#include <signal.h>

// Notes every signal whose default ends the process (PLYN ends with 99
// instead) and those that crash it (restored, then as they would have).
void StartSignals();
// With a terminal: a stop request hands it back and stops; once continued
// PLYN takes it over again.
void StartJobControl();

// Acts on what has come: an ending signal ends PLYN with 99, a stop request
// stops it. True when it was stopped and has been continued since the last
// call, by its own stop or (where the platform lets it be seen) another's.
bool ActOnSignals();
// With a terminal, true once after a continue has come (with the modes taken
// again), whether or not PLYN was stopped where that cannot be told; for the
// key wait, which looks before it waits.
bool TakeContinue();

// While one lives, the signals noted wait outside (blocked); a wait given
// LetIn() takes them again while it waits (ppoll, epoll_pwait), so none
// comes between the last look at the notes and the wait. withContinue: a
// continue that comes during the wait is let in too, where it is dropped
// unseen unless PLYN was stopped.
class SignalsOutside {
public:
    SignalsOutside();
    ~SignalsOutside();
    SignalsOutside(const SignalsOutside&) = delete;
    SignalsOutside& operator=(const SignalsOutside&) = delete;
    const sigset_t* LetIn(bool withContinue = false);

private:
    sigset_t saved_;
    sigset_t in_;
};

// poll (or where there is no ppoll, pselect) with the signal mask during
// the wait; the raw call, for waits that look at the notes themselves.
int PollWithMask(pollfd* fds, nfds_t n, int timeoutMs, const sigset_t* mask);

// poll with the signals let in during the wait only; -1 with EINTR when one
// came and did not end PLYN (a stop and continue, say).
int PollActing(pollfd* fds, nfds_t n, int timeoutMs);
