// The raw reads and the close under the text-file services. They sit in a
// unit of their own so that a test build can link failing ones in their
// place.
#pragma once

#include <stddef.h>
#include <sys/types.h>

// As read(2) and close(2).
ssize_t ReadFileBytes(int fd, void* buf, size_t cap);
int CloseFileFd(int fd);
