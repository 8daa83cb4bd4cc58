/*
 * Holds the program's one shared state; its plain number fields start at zero.
 */
#include "core/program_state.h"

ProgramState State;
