#pragma once

// Takes the program's arguments as the command tail.
void StartArgs(int argc, char** argv);

// The first command-line word as its bytes were given, not converted or
// cut; empty when there is none.
const char* FirstWordAsTyped();

// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();
