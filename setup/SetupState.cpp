/*
 * Gives every caller the same SetupState, created on first use.
 */
#include "setup/SetupState.h"

SetupState& State()
{
    static SetupState state;
    return state;
}
