// Buffered reading of a text file, line by line. Shared by every platform;
// the platform supplies the buffer and the raw read, and calls the line
// reader of its text rules: ReadDosLine on DOS, ReadNativeLine elsewhere.
#pragma once

#include <stdint.h>

#include "base/text80.h"
#include "platform/platform.h"
#include "platform/common/line_scan.h"

struct LineReader {
    // Reads up to cap bytes into buf; stores the count in got (0 at the
    // physical end). Returns 0, or nonzero on failure.
    int (*Fill)(void* ctx, uint8_t* buf, uint32_t cap, uint32_t& got);
    void* Ctx;
    uint8_t* Buf;
    uint32_t Cap;
    uint32_t Pos;
    uint32_t End;
    bool Eof;
    // True while the rest of a line is being skipped: a fill may then pass
    // over bytes that are neither CR, LF nor SUB (the zeros of a hole).
    bool Skipping;
};

void ReaderStart(LineReader& r, int (*fill)(void*, uint8_t*, uint32_t, uint32_t&), void* ctx,
                 uint8_t* buf, uint32_t cap);


// The next line's first 80 characters by the DOS rules: a line ends at CR
// (one LF right after it belongs to the line end), LF alone is a character
// and the bytes are the codes. Skips the rest of the line. Returns 0 or the
// error number of a failed read.
int ReadDosLine(LineReader& r, Text80& line);

// The same by the native rules (line_reader_native.cpp, which DOS leaves
// out): LF, CR LF and CR each end a line; a line is kept composed (NFC),
// in whole grapheme clusters within 80 columns, and one whose kept part is
// not valid UTF-8 is taken as code page 437 bytes.
int ReadNativeLine(LineReader& r, Text80& line);

// Reads the next bufferful; sets Eof when there is none. Returns 0 or the
// error number of a failed read.
int ReaderFill(LineReader& r);

// Makes at least one byte available unless the file has ended. Returns 0 or
// the error number of a failed read.
inline int ReaderRefill(LineReader& r)
{
    return r.Pos < r.End || r.Eof ? 0 : ReaderFill(r);
}

// True at the physical end and when the next character is SUB. Returns 0 or
// the error number of a failed read.
int ReaderAtEnd(LineReader& r, bool& atEnd);

// The same for a paging loop that tests every line: a byte in the buffer
// answers at once, with nothing to save for a call; only a used-up buffer
// goes on to ReaderAtEnd. (DOS, where size comes first, calls that alone.)
inline int ReaderAtEndFast(LineReader& r, bool& atEnd)
{
    if (r.Pos == r.End)
        return ReaderAtEnd(r, atEnd);
    atEnd = r.Buf[r.Pos] == CodeSub;
    return 0;
}

// Index of the first CR or SUB in p[0..n), or n.
uint32_t FindLineStop(const uint8_t* p, uint32_t n);

// The two steps of a line that both text rules take, Lf saying whether LF
// is a stop. GatherToStop appends the bytes before the next stop to dst[n..)
// until cap bytes are there, the stop is reached or the file ends; it looks
// no further. SkipToStop then moves up to the stop (or the end), not over it.
// Each returns 0 or the error number of a failed read.
template <bool Lf>
int GatherToStop(LineReader& r, uint8_t* dst, uint32_t cap, uint32_t& n)
{
    while (n < cap) {
        if (const int err = ReaderRefill(r))
            return err;
        if (r.Pos == r.End)
            return 0;  // physical end
        const uint32_t avail = r.End - r.Pos;
        const uint32_t room = cap - n;
        const uint32_t look = avail < room ? avail : room;
        const uint32_t stop = FindStop<Lf>(r.Buf + r.Pos, look);
        __builtin_memcpy(dst + n, r.Buf + r.Pos, stop);
        n += stop;
        r.Pos += stop;
        if (stop < look)
            return 0;
    }
    return 0;
}

template <bool Lf>
int SkipToStop(LineReader& r)
{
    while (r.Pos == r.End || !IsStop<Lf>(r.Buf[r.Pos])) {
        if (const int err = ReaderRefill(r))
            return err;
        if (r.Pos == r.End)
            return 0;
        r.Pos += FindStop<Lf>(r.Buf + r.Pos, r.End - r.Pos);
    }
    return 0;
}

