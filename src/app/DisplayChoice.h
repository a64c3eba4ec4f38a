#pragma once

#include <QByteArray>
#include <QString>

// The one rule for a run nobody can see, decided before any application
// object exists: the platform asked for is "offscreen" or "minimal", or no
// platform Qt would try can open its display (none set, or one set that does
// not answer: a server gone with its ssh session, a Wayland socket without
// Qt's Wayland plugin). Such a run builds no window and looks up no font, and
// its boxes become lines on standard error. On Windows it is a window
// station nobody sees (a service's, a task's run while nobody is logged on).
struct DisplayChoice
{
    bool headless = false;
    // The display that was set but cannot be used; empty when none was set.
    QByteArray unopened;
};

DisplayChoice chooseDisplay();

// The line that tells the user the display cannot be used, in the language
// of the translation installed.
QString unopenedDisplayLine(const QByteArray& display);

// Per platform: the platforms Qt tries when QT_QPA_PLATFORM names none, and
// whether one of them would open its display. `tried` gets the display's
// name when one was set.
QByteArray defaultPlatforms();
bool platformOpens(const QByteArray& platform, QByteArray* tried);
// The display a variable names when no platform tried one, empty when none.
QByteArray displayVariable();
