#include "ErrorBoxText.h"

QString errorBoxText(const QString& message)
{
    // Any character beyond ASCII starts with a byte above '.' in every encoding.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
