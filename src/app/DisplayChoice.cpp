/*
 * Walks the platform list until an entry settles the run: a window, or headless with the display
 * that failed.
 */
#include "DisplayChoice.h"

#include <QCoreApplication>
#include <QList>
#include <QtGlobal>

QString unopenedDisplayLine(const QByteArray& display)
{
    return QCoreApplication::translate("Headless",
                                       "cannot open display \"%1\": running without a window")
        .arg(QString::fromLocal8Bit(display));
}

DisplayChoice chooseDisplay()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty())
        platforms = defaultPlatforms();
    // Qt takes the first of a list that opens, and aborts when none does.
    QByteArray tried;
    for (const QByteArray& entry : platforms.split(';')) {
        // Whatever follows a colon is cut: "xcb:a=b" is tried as "xcb".
        const qsizetype colon = entry.indexOf(':');
        const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        if (name.isEmpty())
            continue;
        // Earlier failures are dropped here: "xcb;offscreen" goes headless with no display to
        // report.
        if (name.startsWith("offscreen") || name.startsWith("minimal"))
            return {true, QByteArray()};
        QByteArray display;
        if (platformOpens(name, &display))
            return {false, QByteArray()};
        // The first name found stays: when "wayland;xcb" fails, DISPLAY is reported only if
        // WAYLAND_DISPLAY is empty.
        if (tried.isEmpty())
            tried = display;
    }
    if (tried.isEmpty())
        tried = displayVariable();
    return {true, tried};
}
