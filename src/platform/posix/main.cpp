#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "front/driver.h"
#include "platform/platform.h"
#include "platform/posix/layer.h"

namespace {

// A closed standard descriptor would go to the next file opened, and the
// text file would become the key source. Park /dev/null there, read-only,
// so reads end and writes fail as they would have.
void CoverClosedStandardFds()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int null = open("/dev/null", O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    CoverClosedStandardFds();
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
