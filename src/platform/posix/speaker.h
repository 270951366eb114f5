#pragma once

// Silences a tone started by Sound; safe inside a signal handler.
void StopTone();
