/*
 * Decides from the environment and the build platform, where a non-empty QT_QPA_PLATFORM outranks
 * the display variables.
 */
#include "Headless.h"

#include <QByteArray>
#include <QtGlobal>

bool runsHeadless()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Matched by prefix, so a name followed by plugin options counts too.
    if (!platform.isEmpty())
        return platform.startsWith("offscreen") || platform.startsWith("minimal");
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return false;
#endif
}
