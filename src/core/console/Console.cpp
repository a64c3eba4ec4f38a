/*
 * Both functions go straight to Qt's application name; no copy is held.
 */
#include "Console.h"

#include <QCoreApplication>

void setApplicationTitle(const QString& title)
{
    QCoreApplication::setApplicationName(title);
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}
