/*
 * Defines the shared run state, zeroed before any code runs.
 */
#include "front/run_state.h"

RunStateRecord RunState;
