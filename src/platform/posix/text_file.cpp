// The one text file PLYN shows, read through the shared line reader.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/utf8.h"
#include "platform/common/charsets.h"
#include "platform/common/first_word.h"
#include "platform/common/line_reader.h"
#include "platform/common/text_source.h"
#include "platform/platform.h"
#include "platform/posix/layer.h"

namespace {

int Fd = -1;
bool Waits;  // a pipe, FIFO or device: a read may wait for a writer
LineReader Reader;
alignas(64) uint8_t Buffer[1 << 17];

// Until the file has bytes or has ended. The terminal is raw, so Ctrl-C is
// only a byte: watch the keys too, or a writer that never comes would hold
// PLYN for good. Other keys become type-ahead, as typed.
int WaitForFile()
{
    pollfd fds[2] = {{Fd, POLLIN, 0}, {Console.KeyFd, POLLIN, 0}};
    const nfds_t n = Console.KeyIsTty ? 2 : 1;
    for (;;) {
        const int ready = PollActing(fds, n, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        if (n == 2 && fds[1].revents != 0 && KeyboardTakeTypeAhead())
            ExitWith(ExitError);
        if (fds[0].revents != 0)
            return 0;
    }
}

// A regular file: its reads never wait for a writer, but a long one must
// not lock the user out. Ctrl-C typed meanwhile ends PLYN; other keys
// become type-ahead, as typed.
int FillFromRegularFile(uint8_t* buf, uint32_t cap, uint32_t& got)
{
    if (KeyboardTakeTypeAhead())
        ExitWith(ExitError);
    if (Reader.Skipping)
        PassHole(Fd);
    for (;;) {
        const ssize_t n = ReadFileBytes(Fd, buf, cap);
        if (n >= 0) {
            got = static_cast<uint32_t>(n);
            NoteFileRead(n);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

// name in the locale's 8-bit charset, or as it is, into out (room for
// TextRoom + 1); false when the charset lacks one of its characters.
bool LocaleName(const Text80& name, char* out)
{
    const Charset* set = LocaleCharset().Set;
    uint32_t n = 0;
    for (uint32_t i = 0; i < name.Len;) {
        if (set == nullptr) {
            out[n++] = static_cast<char>(name.Ch[i++]);
            continue;
        }
        const int b = CharsetByte(*set, NextChar(name.Ch, i));
        if (b <= 0)
            return false;
        out[n++] = static_cast<char>(b);
    }
    out[n] = 0;
    return true;
}

int FillFromFd(void*, uint8_t* buf, uint32_t cap, uint32_t& got)
{
    FlushOutput();  // what is written so far shows before a read that may take time
    if (!Waits)
        return FillFromRegularFile(buf, cap, got);
    for (;;) {
        if (const int err = WaitForFile())
            return err;
        const ssize_t n = ReadFileBytes(Fd, buf, cap);
        if (n >= 0) {
            got = static_cast<uint32_t>(n);
            return 0;
        }
        if (errno != EINTR && errno != EAGAIN)
            return errno;
    }
}

} // namespace

int OpenText(const Text80& name)
{
    // The first word's own bytes when FileName comes from it, so a name
    // beyond the 80-column cut still opens; otherwise its UTF-8, in the
    // charset of the locale's file names.
    char converted[TextRoom + 1];
    const char* path = converted;
    if (NamesFirstWord(name))
        path = FirstWordAsTyped();
    else if (!LocaleName(name, converted))
        return ENOENT;
    char found[4096];
    if (*path == 0 || !MatchPathCase(path, found, sizeof found))
        return ENOENT;
    // Non-blocking, or the open of a FIFO would wait for its writer.
    const int fd = open(found, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return EISDIR;
    }
    Waits = !S_ISREG(st.st_mode);
    if (!Waits) {
        // A regular file reads as plain blocking reads from the disk.
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0)
            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
#if defined(POSIX_FADV_SEQUENTIAL)
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    }
    Fd = fd;
    StartHoles();
    StartNativeText(Reader, FillFromFd, nullptr, Buffer, sizeof Buffer);
    return 0;
}

int ReadLine80(Text80& buffer)
{
    if (Fd < 0)
        return IoNotOpen;
    return ReadNativeLine(Reader, buffer);
}

int AtEnd(bool& atEnd)
{
    if (Fd < 0)
        return IoNotOpen;
    return ReaderAtEndFast(Reader, atEnd);
}

int CloseText()
{
    if (Fd < 0)
        return IoNotOpen;
    const int fd = Fd;
    Fd = -1;
    // After EINTR Linux has closed the descriptor, and nothing was written.
    return (CloseFileFd(fd) == 0 || errno == EINTR) ? 0 : IoCloseFailed;
}
