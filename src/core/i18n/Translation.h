#pragma once

#include "UiLanguage.h"

// Puts the program's texts of the language in place for the running
// application, replacing the language installed before. Needs the
// application object, which keeps the translation until it ends. False when
// there is no application or the built-in translation cannot be loaded: the
// texts then stay as written in the source.
bool installTranslation(UiLanguage language);
