// The speaker: a real tone on a Linux virtual console, the terminal's bell
// elsewhere.
#include <errno.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>

#include "platform/platform.h"
#include "platform/posix/layer.h"

#if defined(__linux__) && !defined(PLYN_PORTABLE)
#include <linux/kd.h>

namespace {

volatile sig_atomic_t Sounding;

// A tone from the console's own speaker, where the keys come from one.
bool StartTone(uint32_t hz)
{
    // Marked before the tone starts, so a signal that ends PLYN meanwhile
    // still silences it.
    Sounding = 1;
    if (hz > 0 && Console.KeyIsTty &&
        ioctl(Console.TextFd, KIOCSOUND, static_cast<unsigned long>(1193180 / hz)) == 0)
        return true;
    Sounding = 0;
    return false;
}

} // namespace

void StopTone()
{
    if (Sounding) {
        ioctl(Console.TextFd, KIOCSOUND, 0UL);
        Sounding = 0;
    }
}
#else
namespace {

// No console tone here: the bell stands for it.
bool StartTone(uint32_t)
{
    return false;
}

} // namespace

void StopTone()
{
}
#endif

void Sound(uint32_t hz)
{
    FlushOutput();
    if (StartTone(hz))
        return;
    static const uint8_t bell = 7;
    ConWriteBytes(&bell, 1);
    FlushOutput();
}

void NoSound()
{
    StopTone();
}

namespace {

// A sleep that a signal cuts short is looked at (it may end PLYN or stop
// it), then goes on for what is left.
void SleepUntil(const timespec& until)
{
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t leftNs = (static_cast<int64_t>(until.tv_sec) - now.tv_sec) * 1000000000 +
                               (until.tv_nsec - now.tv_nsec);
        if (leftNs <= 0)
            return;
        PollActing(nullptr, 0, static_cast<int>((leftNs + 999999) / 1000000));
    }
}

} // namespace

void Delay(uint32_t ms)
{
    FlushOutput();
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    SleepUntil(until);
}
