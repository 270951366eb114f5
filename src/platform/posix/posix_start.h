#pragma once

// Takes the program's arguments as the command tail.
void StartArgs(int argc, char** argv);

// The first command-line word as its bytes were given, not converted or
// cut; empty when there is none.
const char* FirstWordAsTyped();

// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();

// Moves the key bytes that have arrived into the keys not yet read, without
// waiting; on a terminal only. True when a Ctrl-C (3) is among them. Bytes
// beyond the room kept for type-ahead are dropped, as a full PC keyboard
// buffer drops keys, but still checked for Ctrl-C.
bool KeyboardTakeTypeAhead();

// Without a terminal, leaves the input just after the last key used: what
// was read ahead goes back for the next program. Called on the way out.
void KeyboardLeaveUnused();
