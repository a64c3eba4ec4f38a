/*
 * Passes the environment's locale variables on; an unset one arrives empty.
 */
#include "UiLanguage.h"

#include <QtGlobal>

UiLanguage userUiLanguage()
{
    return uiLanguageOfVariables(qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"),
                                 qgetenv("LANG"));
}
