#pragma once

// Takes the program's arguments as the command tail.
void StartArgs(int argc, char** argv);
