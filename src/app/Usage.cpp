#include "Usage.h"

#include "core/console/HelpText.h"
#include "core/console/VersionText.h"

#include <QString>

QByteArray usageText()
{
    QString text;
    for (const QString& line : helpLines())
        text += line + QLatin1Char('\n');
    return text.toLocal8Bit();
}

bool isInformationRequest(const QList<QByteArray>& arguments)
{
    return arguments.size() == 1 &&
           (arguments.first() == "--help" || arguments.first() == "--version");
}

QByteArray informationText(const QList<QByteArray>& arguments)
{
    return arguments.value(0) == "--help" ? usageText() : versionLine() + '\n';
}
