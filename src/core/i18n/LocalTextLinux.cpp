#include "LocalText.h"

// Qt's 8-bit encoding here is UTF-8: the bytes go across as they are, so that
// a name the list holds in any other bytes comes back unchanged.

std::optional<QByteArray> LocalText::fromUtf8(QByteArrayView utf8)
{
    return utf8.toByteArray();
}

std::optional<QByteArray> LocalText::toUtf8(QByteArrayView local)
{
    return local.toByteArray();
}
