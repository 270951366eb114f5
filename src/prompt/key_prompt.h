#pragma once

#include "base/text80.h"

// Shows prompt, waits for a key in KeyList and leaves it, upper-cased, in
// RunState.Key. Ctrl-C and Ctrl-Break end the program with 99.
void AskKey(Text80 prompt);

// The bad-key tone: 945 Hz for 170 ms.
void BadKeyBeep();

// Prompt mode: strips the quotes from DisplayString, asks, exits with the
// key's position.
[[noreturn]] void RunPromptMode();
