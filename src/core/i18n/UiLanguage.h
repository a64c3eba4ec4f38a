#pragma once

#include <QByteArray>

// The languages the program speaks. Traditional Chinese is the one it always
// spoke: it stays the choice wherever nothing asks for another language.
enum class UiLanguage
{
    TraditionalChinese,
    English
};

// The language of one locale name ("zh_TW.UTF-8", "en_GB", "de", "C"):
// Traditional Chinese for any Chinese, for no name and for C or POSIX
// (whatever encoding or modifier follows them); English for any other.
UiLanguage uiLanguageOfLocale(const QByteArray& name);

// The language of the message variables as the C library reads them:
// LC_ALL, then LC_MESSAGES, then LANG, the first that is set and not empty,
// names the locale. LANGUAGE (its first entry that is not empty) overrides
// it, except where that locale is C or POSIX or none, where the C library
// itself leaves LANGUAGE unread.
UiLanguage uiLanguageOfVariables(const QByteArray& language, const QByteArray& lcAll,
                                 const QByteArray& lcMessages, const QByteArray& lang);

// The user's own language: the process's environment on Linux, the
// user's display language on Windows.
UiLanguage userUiLanguage();
