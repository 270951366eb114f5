#include "front/driver.h"
#include "platform/platform.h"
#include "platform/windows/layer.h"

int main()
{
    // No dialog for a missing disk, a fault or an unopenable file.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    StartArgs();
    StartConsole();
    StartTimeout();
    RunPlyn();
}

// Ctrl-C at a pause is the way out of a long file.
bool PauseBreakEnds()
{
    return true;
}
