#include "Headless.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

QByteArray defaultPlatforms()
{
    return "windows";
}

// A desktop is there for every process, but only the interactive window
// station's is ever on a screen: a service, or a task run while nobody is
// logged on, gets one nobody sees, where a box would wait for a click for
// ever.
bool platformOpens(const QByteArray& platform, QByteArray* tried)
{
    Q_UNUSED(tried);
    if (platform != "windows")
        return true;
    USEROBJECTFLAGS flags{};
    DWORD size = 0;
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &size))
        return true; // nothing known against it: the desktop, as always
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// No variable names the desktop of Windows; a DISPLAY there (Wine's, an X
// server's for other programs) is not the one Qt opens.
QByteArray displayVariable()
{
    return QByteArray();
}
