// The Windows command line taken apart, as plain code without windows.h so
// it can be tried on any system: the tail is the line after the program's
// own name, exactly as typed, composed to NFC, written as UTF-8 and split
// by the same rule as everywhere.
#pragma once

#include <stdint.h>

#include "base/unicode.h"
#include "platform/common/command_words.h"
#include "platform/windows/utf16.h"

// Where argument 0 ends by the Windows rule: quoted, at its closing quote;
// otherwise at the first blank or tab.
const Utf16Unit* AfterProgramName(const Utf16Unit* line);

// Room the conversion of n units needs: code points while composing, and
// bytes of UTF-8 after.
constexpr uint32_t WorkRoom(uint32_t n) { return UnicodeDecompositionFactor * n; }
constexpr uint32_t Utf8Room(uint32_t n) { return 4 * WorkRoom(n); }

// UTF-16 in[0..n) to UTF-8 in NFC, a lone surrogate as U+FFFD. work has
// room for WorkRoom(n) code points, out for Utf8Room(n) bytes; returns the
// bytes written.
uint32_t Utf16ToNfcUtf8(const Utf16Unit* in, uint32_t n, uint32_t* work, uint8_t* out);

struct CommandTail {
    const Utf16Unit* Units;  // the tail, in the line
    uint32_t Length;
    // The first word in the tail's own units, for the file name: the same
    // run as word 1, since composing neither makes nor joins a code of 32 or
    // below.
    uint32_t FirstWordAt, FirstWordLength;
};

// Converts the tail of line into bytes and splits it into words. work and
// bytes have the rooms above for the tail's length; words' Start and Len
// room for half that length plus one.
CommandTail SplitCommandLine(const Utf16Unit* line, uint32_t* work, uint8_t* bytes,
                             TailWords& words);
