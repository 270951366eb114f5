// The one text file PLYN shows, read through the shared line reader.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/line_reader.h"
#include "platform/platform.h"
#include "platform/posix/cp437.h"
#include "platform/posix/path_match.h"

namespace {

int Fd = -1;
LineReader Reader;
alignas(64) uint8_t Buffer[1 << 17];

int FillFromFd(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    for (;;) {
        const ssize_t n = read(Fd, buf, cap);
        if (n >= 0) {
            got = static_cast<uint32_t>(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

} // namespace

int OpenText(const Text80& name)
{
    // Back from code page 437 to the UTF-8 the file system speaks.
    char path[80 * 3 + 1];
    uint32_t n = 0;
    for (uint32_t i = 0; i < name.Len; ++i) {
        const uint8_t c = name.Ch[i];
        if (c < 128)
            path[n++] = static_cast<char>(c);
        else
            n += EncodeUtf8(Cp437Glyph(c), reinterpret_cast<uint8_t*>(path + n));
    }
    path[n] = 0;
    char found[4096];
    if (n == 0 || !MatchPathCase(path, found, sizeof found))
        return ENOENT;
    const int fd = open(found, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
#if defined(POSIX_FADV_SEQUENTIAL)
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    Fd = fd;
    ReaderStart(Reader, FillFromFd, nullptr, Buffer, sizeof Buffer);
    return 0;
}

int ReadLine80(Text80& buffer)
{
    if (Fd < 0)
        return IoNotOpen;
    return ReaderReadLine(Reader, buffer);
}

int AtEnd(bool& atEnd)
{
    if (Fd < 0)
        return IoNotOpen;
    return ReaderAtEnd(Reader, atEnd);
}

int CloseText()
{
    if (Fd < 0)
        return IoNotOpen;
    const int fd = Fd;
    Fd = -1;
    return close(fd) == 0 ? 0 : IoCloseFailed;
}
