#include "front/driver.h"
#include "platform/platform.h"
#include "platform/posix/console_state.h"
#include "platform/posix/posix_start.h"

int main(int argc, char** argv)
{
    StartArgs(argc, argv);
    StartConsole();
    StartTimeout();
    RunPlyn();
}

// Ctrl-C at a pause is the way out of a long file.
bool PauseBreakEnds()
{
    return true;
}
