#include "InterfaceBroadcasts.h"

#include <QHostAddress>
#include <QNetworkInterface>

QList<std::uint32_t> interfaceBroadcasts()
{
    QList<std::uint32_t> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = adapter.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const std::uint32_t address = broadcast.toIPv4Address();
            if (address != 0 && !addresses.contains(address))
                addresses.append(address);
        }
    }
    return addresses;
}
