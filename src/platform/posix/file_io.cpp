/*
 * Direct system calls without a retry: short reads and EINTR reach the caller.
 */
#include "platform/posix/layer.h"

#include <unistd.h>

ssize_t ReadFileBytes(int fd, void* buf, size_t cap)
{
    return read(fd, buf, cap);
}

int CloseFileFd(int fd)
{
    return close(fd);
}
