#include "front/driver.h"
#include "platform/dos/dos_start.h"

// Called by the start-up code with the segments and the stack set.
extern "C" [[noreturn]] void DosMain()
{
    StartConsole();
    StartArgs();
    StartTimeout();
    RunPlyn();
}
