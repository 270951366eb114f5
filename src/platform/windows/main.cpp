#include "front/driver.h"
#include "platform/windows/windows_start.h"

int main()
{
    // No dialog for a missing disk, a fault or an unopenable file.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    StartArgs();
    StartConsole();
    StartTimeout();
    RunPlyn();
}
