/*
 * Reduces the locale variables, or a single locale name, to one of the two interface languages.
 * uiLanguageOfVariables picks the locale first and lets LANGUAGE replace it, then hands the name
 * to uiLanguageOfLocale for the prefix test.
 */
#include "UiLanguage.h"

#include <QList>

namespace {

// "C", "C.UTF-8", "POSIX", "C@euro": the locale without any language.
bool isPlainLocale(const QByteArray& name)
{
    qsizetype end = 0;
    while (end < name.size() && name.at(end) != '.' && name.at(end) != '@')
        ++end;
    const QByteArray base = name.left(end);
    return base.isEmpty() || base == "C" || base == "POSIX";
}

} // namespace

UiLanguage uiLanguageOfLocale(const QByteArray& name)
{
    if (isPlainLocale(name) || name.startsWith("zh"))
        return UiLanguage::TraditionalChinese;
    return UiLanguage::English;
}

UiLanguage uiLanguageOfVariables(const QByteArray& language, const QByteArray& lcAll,
                                 const QByteArray& lcMessages, const QByteArray& lang)
{
    QByteArray locale = lcAll;
    if (locale.isEmpty())
        locale = lcMessages;
    if (locale.isEmpty())
        locale = lang;
    if (isPlainLocale(locale))
        return UiLanguage::TraditionalChinese;
    // With LANG "en_GB.UTF-8" and LANGUAGE ":de:zh_TW" the empty entry is skipped and "de" gives
    // English: the later "zh_TW" is not tried.
    for (const QByteArray& entry : language.split(':')) {
        if (!entry.isEmpty())
            return uiLanguageOfLocale(entry);
    }
    return uiLanguageOfLocale(locale);
}
