#include "LocaleNotice.h"

// Qt on Windows takes the code page as it is and says nothing.
void dropLocaleSwitchNotice() {}
