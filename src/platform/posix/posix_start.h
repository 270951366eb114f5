#pragma once

// Takes the program's arguments as the command tail.
void StartArgs(int argc, char** argv);
// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();
