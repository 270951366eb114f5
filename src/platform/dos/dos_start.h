#pragma once

// Set-up of the DOS services, before the driver runs.
void StartConsole();
void StartArgs();
// Takes PLYN_TIMEOUT from the environment; a bad value ends the program
// before anything is written.
void StartTimeout();
