#pragma once

// Set-up of the DOS services, before the driver runs.
void StartConsole();
void StartArgs();
