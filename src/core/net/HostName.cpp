#include "HostName.h"

#include "InetAddr.h"

#include <QString>
#include <QUrl>

bool isLookupName(QByteArrayView name)
{
    if (name.contains('\0'))
        return false;
    QByteArrayView body = name;
    if (body.endsWith('.'))
        body.chop(1); // a fully qualified name's root
    if (body.isEmpty() || body.size() > 253)
        return false;
    for (qsizetype start = 0; start <= body.size();) {
        qsizetype end = body.indexOf('.', start);
        if (end < 0)
            end = body.size();
        if (end == start || end - start > 63)
            return false;
        start = end + 1;
    }
    // Qt's lookup asks for the name's ACE form, and gives up without asking
    // where there is none.
    return !QUrl::toAce(QString::fromLocal8Bit(name)).isEmpty();
}

bool isHostText(QByteArrayView text)
{
    if (const std::optional<std::uint32_t> address = parseInetAddr(text.toByteArray()))
        return *address != 0;
    return isLookupName(text);
}
