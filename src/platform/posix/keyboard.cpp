// Keys from the terminal (or, with none, standard input), decoded into PC
// keystrokes.
#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/key_decoder.h"
#include "platform/posix/key_source.h"

namespace {

constexpr int EscapeWaitMs = 50;

int HeldScan = -1;
bool InSequence;  // the rest of an over-long sequence is still to drop

} // namespace

uint8_t ReadKey()
{
    if (HeldScan >= 0) {
        const uint8_t scan = static_cast<uint8_t>(HeldScan);
        HeldScan = -1;
        return scan;
    }
    OpenKeySource();
    for (;;) {
        if (HeldKeyCount() == 0 && !TakeReadyKeyBytes()) {
            FlushOutput();  // everything written shows before the wait
            ReadMoreKeyBytes(-1);
        }
        const uint32_t held = HeldKeyCount();
        const uint32_t n = held < KeyWindow ? held : KeyWindow;
        DecodedKey d = DecodeKey(HeldKeyBytes(), n, n == KeyWindow, InSequence);
        if (d.Consumed == 0) {
            FlushOutput();
            if (ReadMoreKeyBytes(EscapeWaitMs))
                continue;
            d = DecodeKey(HeldKeyBytes(), HeldKeyCount(), true, InSequence);
        }
        InSequence = d.InSequence;
        UseKeyBytes(d.Consumed);
        if (d.Code < 0)
            continue;
        if (d.Code == 0)
            HeldScan = d.Scan;
        return static_cast<uint8_t>(d.Code);
    }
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
