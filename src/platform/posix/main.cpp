/*
 * Runs the start steps in order, then hands over to RunPlyn.
 */
#include "front/driver.h"
#include "platform/posix/console_state.h"
#include "platform/posix/posix_start.h"

int main(int argc, char** argv)
{
    StartArgs(argc, argv);
    StartConsole();
    StartTimeout();
    RunPlyn();
}
