/*
 * Names the one Windows platform and takes any platform as openable.
 */
#include "Headless.h"

QByteArray defaultPlatforms()
{
    return "windows";
}

bool platformOpens(const QByteArray& platform, QByteArray* tried)
{
    Q_UNUSED(platform);
    Q_UNUSED(tried);
    return true;
}
