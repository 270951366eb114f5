// Failing reads and closes for the test-only build plyn_faulty, which links
// this in place of the real ones. Set in the environment:
//   PLYN_FAULT_READ=N       the Nth raw read of the text file fails (EIO)
//   PLYN_FAULT_READ_SIZE=N  each raw read returns at most N bytes
//   PLYN_FAULT_CLOSE=1      the close fails (EIO) after closing
// Nothing of this is in the shipped plyn.
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/posix/layer.h"

namespace {

unsigned long Setting(const char* name)
{
    const char* v = getenv(name);
    return v != nullptr ? strtoul(v, nullptr, 10) : 0;
}

unsigned long Reads;

} // namespace

ssize_t ReadFileBytes(int fd, void* buf, size_t cap)
{
    ++Reads;
    if (Reads == Setting("PLYN_FAULT_READ")) {
        errno = EIO;
        return -1;
    }
    const unsigned long size = Setting("PLYN_FAULT_READ_SIZE");
    if (size > 0 && cap > size)
        cap = size;
    return read(fd, buf, cap);
}

int CloseFileFd(int fd)
{
    const int r = close(fd);
    if (Setting("PLYN_FAULT_CLOSE") != 0) {
        errno = EIO;
        return -1;
    }
    return r;
}
