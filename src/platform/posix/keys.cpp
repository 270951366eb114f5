// Keys from the terminal (or, with none, standard input), decoded into PC
// keystrokes.
#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/key_source.h"

namespace {

int HeldScan = -1;
bool InSequence;  // the rest of an over-long sequence is still to drop

} // namespace

bool WaitForKeyBytes(int timeoutMs)
{
    if (timeoutMs < 0 && TakeReadyKeyBytes())
        return true;
    FlushOutput();  // everything written shows before the wait
    return ReadMoreKeyBytes(timeoutMs);
}

uint8_t ReadKey()
{
    if (HeldScan >= 0) {
        const uint8_t scan = static_cast<uint8_t>(HeldScan);
        HeldScan = -1;
        return scan;
    }
    OpenKeySource();
    const DecodedKey d = NextByteKey(InSequence);
    if (d.Code == 0)
        HeldScan = d.Scan;
    return static_cast<uint8_t>(d.Code);
}

void FlushKeyboard()
{
    // Scripted answers on a pipe or in a file are never thrown away.
    if (!Console.KeyIsTty)
        return;
    // Only keys typed before what has been written could be seen are
    // thrown away.
    ShowOutput();
    DropTerminalKeys();
    InSequence = false;
}
