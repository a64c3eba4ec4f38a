#include "StartingConsole.h"

// A terminal's signals reach every program started from it.
void joinStartingConsole() {}
