#include "DisplayChoice.h"

#include <windows.h>

QByteArray defaultPlatforms()
{
    return "windows";
}

namespace {

// A desktop is there for every process, but only the interactive window
// station's is ever on a screen: a service, or a task run while nobody is
// logged on, gets one nobody sees, where a box would wait for a click for
// ever.
bool stationIsSeen()
{
    USEROBJECTFLAGS flags{};
    DWORD size = 0;
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &size))
        return true; // nothing known against it: the desktop, as always
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// Where no display driver could be loaded (Wine without an X server), the
// station claims to be seen but no window can be made: a box would never
// appear and never be answered.
bool windowCanBeMade()
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return false;
    DestroyWindow(window);
    return true;
}

} // namespace

bool platformOpens(const QByteArray& platform, QByteArray* tried)
{
    Q_UNUSED(tried);
    if (platform != "windows")
        return true;
    return stationIsSeen() && windowCanBeMade();
}

// No variable names the desktop of Windows; a DISPLAY there (Wine's, an X
// server's for other programs) is not the one Qt opens.
QByteArray displayVariable()
{
    return QByteArray();
}
