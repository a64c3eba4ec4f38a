/*
 * Makes the application title out of an executable's name. The path form drops the folder and the
 * byte form decodes UTF-8; both then leave the cutting and lower-casing to the QStringView form,
 * except for bytes that are not valid UTF-8.
 */
#include "ApplicationTitle.h"

#include <QStringDecoder>

#include <algorithm>

QString applicationTitleOfName(QStringView fileName)
{
    QStringView title = fileName;
    // A name that starts with a dot gives an empty title.
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    // A first character outside the 16-bit range takes two units, and both are kept as they are.
    qsizetype first = title.isEmpty() ? 0 : 1;
    if (first == 1 && title.size() > 1 && title.at(0).isHighSurrogate() &&
        title.at(1).isLowSurrogate())
        first = 2;
    return title.left(first).toString() + title.mid(first).toString().toLower();
}

QByteArray applicationTitleOfName(QByteArrayView fileName)
{
    // Cut first: what follows the dot decides nothing, whatever its bytes.
    QByteArrayView stem = fileName;
    const qsizetype dot = stem.indexOf('.');
    if (dot >= 0)
        stem.truncate(dot);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(stem);
    if (!utf8.hasError())
        return applicationTitleOfName(QStringView(text)).toUtf8();
    // No encoding to read it in: only bytes that are ASCII letters change.
    QByteArray title = stem.toByteArray();
    for (qsizetype i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = char(title[i] + ('a' - 'A'));
    }
    return title;
}

QString applicationTitleOfPath(const QString& executablePath)
{
    // Without a separator both searches give -1, so mid(0) takes the whole string.
    const qsizetype slash = std::max(executablePath.lastIndexOf(QLatin1Char('/')),
                                     executablePath.lastIndexOf(QLatin1Char('\\')));
    return applicationTitleOfName(QStringView(executablePath).mid(slash + 1));
}
