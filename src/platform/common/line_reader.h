// Buffered reading of a DOS text file: lines end at CR (with one LF after
// it) or at SUB; SUB ends the file. Shared by every platform; the platform
// supplies the buffer and the raw read.
#pragma once

#include <stdint.h>

#include "front/text80.h"

constexpr uint8_t CodeCr = 13;
constexpr uint8_t CodeLf = 10;
constexpr uint8_t CodeSub = 26;

// Dos: lines end at CR (one LF after it is part of the line end). Native:
// LF, CR LF and CR each end a line, and a line that is valid UTF-8 is
// decoded to code page 437.
enum class TextRules : uint8_t { Dos, Native };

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
    TextRules Rules;
};

void ReaderStart(LineReader& r, int (*fill)(void*, uint8_t*, uint32_t, uint32_t&), void* ctx,
                 uint8_t* buf, uint32_t cap, TextRules rules = TextRules::Dos);

// True at the physical end and when the next character is SUB. Returns 0 or
// the error number of a failed read.
int ReaderAtEnd(LineReader& r, bool& atEnd);

// The next line's first 80 characters; skips the rest of the line. Returns 0
// or the error number of a failed read.
int ReaderReadLine(LineReader& r, Text80& line);

// Index of the first CR or SUB in p[0..n), or n.
uint32_t FindLineStop(const uint8_t* p, uint32_t n);
