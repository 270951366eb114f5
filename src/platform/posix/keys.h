// What the rest of the POSIX platform asks of the keyboard beyond
// ReadKey and FlushKeyboard.
#pragma once

// Moves the key bytes that have arrived into the keys not yet read, without
// waiting; on a terminal only. True when a Ctrl-C (3) is among them. Bytes
// beyond the room kept for type-ahead are dropped, as a full PC keyboard
// buffer drops keys, but still checked for Ctrl-C.
bool KeyboardTakeTypeAhead();

// Without a terminal, leaves the input just after the last key used: what
// was read ahead goes back for the next program. Safe inside a signal
// handler; called on the way out.
void KeyboardLeaveUnused();

// After a stop and continue: the wait for a key under way, if any, starts
// again in full, as the user is back. Safe inside a signal handler.
void KeyWaitContinued();
