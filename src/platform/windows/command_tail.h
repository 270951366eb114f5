// The Windows command line taken apart, as plain code without windows.h so
// it can be tried on any system: the tail is the line after the program's
// own name, exactly as typed, converted from UTF-16 to code page 437 and
// split by the same rule as everywhere.
#pragma once

#include <stdint.h>

#include "platform/common/command_words.h"

#ifdef _WIN32
using Utf16Unit = wchar_t;
#else
using Utf16Unit = char16_t;
#endif

// Where argument 0 ends by the Windows rule: quoted, at its closing quote;
// otherwise at the first blank or tab.
const Utf16Unit* AfterProgramName(const Utf16Unit* line);

// UTF-16 to code page 437, as for arguments on POSIX: each character added
// as AddCp437 adds it (a letter and a combining mark may join into one
// code), an unpaired surrogate as one '?'. Writes at most cap codes, never
// more than n; returns how many.
uint32_t Utf16ToCp437(const Utf16Unit* in, uint32_t n, uint8_t* out, uint32_t cap);

struct CommandTail {
    const Utf16Unit* Units;  // the tail, in the line
    uint32_t Length;
    // The first word in the tail's own units, for the file name: the same
    // run as word 1, since no unit above 32 becomes a code of 32 or below.
    uint32_t FirstWordAt, FirstWordLength;
};

// Converts the tail of line into codes[0..cap) and splits it into words,
// whose Start and Len have room for cap / 2 + 1 words.
CommandTail SplitCommandLine(const Utf16Unit* line, uint8_t* codes, uint32_t cap,
                             TailWords& words);
