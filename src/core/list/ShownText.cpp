/*
 * Escapes unit by unit and counts units of the input, so 40 control characters give 160 shown
 * ones.
 */
#include "ShownText.h"

QString shownText(const QString& text)
{
    constexpr qsizetype kShown = 40;
    QString shown;
    qsizetype i = 0;
    for (; i < text.size() && i < kShown; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            shown += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else
            shown += text.at(i);
    }
    if (i < text.size()) {
        // The cut can split a surrogate pair; a lone first half is dropped.
        if (shown.back().isHighSurrogate())
            shown.chop(1);
        shown += QStringLiteral("...");
    }
    return shown;
}
