#include "Usage.h"

#include "gui/HelpText.h"

#include <QString>

QByteArray usageText()
{
    QString text;
    for (const QString& line : helpLines())
        text += line + QLatin1Char('\n');
    return text.toLocal8Bit();
}

QByteArray versionLine()
{
    return QByteArrayLiteral("Arvale " ARVALE_VERSION_TEXT);
}

std::optional<QByteArray> informationRequested(const QList<QByteArray>& arguments)
{
    if (arguments.size() != 1)
        return std::nullopt;
    if (arguments.first() == "--help")
        return usageText();
    if (arguments.first() == "--version")
        return versionLine() + '\n';
    return std::nullopt;
}
