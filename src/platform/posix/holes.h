// Passing over the holes of a sparse file while the rest of a line is
// skipped: a hole holds zero bytes only, no CR, LF or SUB, so it need not be
// read. Where the system cannot tell (or in a portable build) the calls do
// nothing and holes are read like any other bytes.
#pragma once

#include <sys/types.h>

// A file has been opened; its offset is 0.
void StartHoles();
// A read of the file has returned n bytes.
void NoteFileRead(ssize_t n);
// Moves the offset of fd past a hole that starts there, if one does.
void PassHole(int fd);
