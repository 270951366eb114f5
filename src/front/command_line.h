#pragma once

// Fills FileName or DisplayString, KeyList and the switch flags from the
// command-line words; ends the program on an invalid switch.
void InterpretCommandLine();
