#include "UiLanguage.h"

#include <windows.h>

UiLanguage userUiLanguage()
{
    // Chinese of any region or script reads the texts it always read.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE
               ? UiLanguage::TraditionalChinese
               : UiLanguage::English;
}
