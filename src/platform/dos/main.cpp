#include "front/driver.h"
#include "platform/platform.h"
#include "platform/dos/layer.h"

// Called by the start-up code with the segments and the stack set.
extern "C" [[noreturn]] void DosMain()
{
    StartConsole();
    StartArgs();
    StartTimeout();
    RunPlyn();
}

// Ctrl-C and Ctrl-Break at a pause turn the page like any other key.
bool PauseBreakEnds()
{
    return false;
}
