// Holes of a sparse file, found with SEEK_DATA and SEEK_HOLE. The data
// extent at the offset is asked for once and read through; only at its end
// is the next one asked for, so a file without holes costs three seeks.
#include "platform/posix/layer.h"

#include <errno.h>
#include <unistd.h>

#if defined(SEEK_DATA) && !defined(PLYN_PORTABLE)
namespace {

off_t Offset;        // the file offset, as our reads and seeks left it
off_t DataEnd = -1;  // where the data at Offset ends: a hole or the end; -1: not known
bool NoHoles;        // the system cannot tell

} // namespace

void StartHoles()
{
    Offset = 0;
    DataEnd = -1;
}

void NoteFileRead(ssize_t n)
{
    Offset += n;
}

void PassHole(int fd)
{
    if (NoHoles || (DataEnd >= 0 && Offset < DataEnd))
        return;
    const off_t data = lseek(fd, Offset, SEEK_DATA);
    if (data < 0) {
        if (errno != ENXIO) {
            NoHoles = true;  // a failed seek has not moved
            return;
        }
        // Nothing but a hole up to the end, or the end itself.
        const off_t end = lseek(fd, 0, SEEK_END);
        if (end >= Offset) {
            Offset = end;
        } else if (end >= 0) {
            // Its size is below what was read (shrunk, or a size that says
            // nothing, as in /proc): never back, and ask no more.
            lseek(fd, Offset, SEEK_SET);
            NoHoles = true;
        }
        return;
    }
    const off_t hole = lseek(fd, data, SEEK_HOLE);
    DataEnd = hole > data ? hole : -1;
    if (hole >= 0)
        lseek(fd, data, SEEK_SET);
    Offset = data;
}
#else
// Without the calls holes are read like any other bytes.
void StartHoles() {}
void NoteFileRead(ssize_t) {}
void PassHole(int) {}
#endif
