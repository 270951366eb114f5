// Keys from the terminal (or, with none, standard input), decoded into PC
// keystrokes.
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/common/cp437.h"
#include "platform/common/held_scan.h"
#include "platform/common/key_timeout.h"
#include "platform/posix/console_state.h"
#include "platform/posix/key_source.h"
#include "platform/posix/posix_start.h"

namespace {

HeldScan Held;
bool InSequence;  // the rest of an over-long sequence is still to drop

} // namespace

bool WaitForKeyBytes(int timeoutMs)
{
    if (timeoutMs < 0 && TakeReadyKeyBytes())
        return true;
    FlushOutput();  // everything written shows before the wait
    return ReadMoreKeyBytes(timeoutMs < 0 ? KeyTimeoutMs() : timeoutMs);
}

uint8_t ReadKey()
{
    uint8_t code = 0;
    if (Held.Take(code))
        return code;
    OpenKeySource();
    const DecodedKey d = NextByteKey(InSequence);
    return Held.Pass(static_cast<uint8_t>(d.Code), d.Scan);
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

void StartTimeout()
{
    const char* v = getenv(KeyTimeoutName);
    if (v == nullptr)
        return;
    // The value's UTF-8 taken as keys are: each character its PC code.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
    uint32_t left = static_cast<uint32_t>(strlen(v));
    uint8_t codes[KeyTimeoutMaxLength];
    int32_t n = 0;
    while (left > 0 && n >= 0) {
        uint32_t cp = 0;
        const int len = DecodeUtf8(p, left, cp);
        const int code = len <= 0 ? -1 : Cp437CodeOf(cp);
        if (code < 0 || n == static_cast<int32_t>(sizeof codes)) {
            n = -1;
        } else {
            codes[n++] = static_cast<uint8_t>(code);
            p += len;
            left -= static_cast<uint32_t>(len);
        }
    }
    StartKeyTimeout(codes, n);
}
