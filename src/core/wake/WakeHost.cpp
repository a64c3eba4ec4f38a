#include "WakeHost.h"

#include "core/i18n/LocalMessage.h"
#include "core/net/HostLookup.h"
#include "core/net/HostName.h"
#include "core/net/InetAddr.h"
#include "core/net/InterfaceBroadcasts.h"
#include "core/net/SendError.h"
#include "core/net/UdpSender.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The messages a wake has always given for these, in English only.
const char kNullRemoteAddress[] = "Null Remote Address";
const char kHostLookupCanceled[] = "Host Lookup Canceled";
// The context of the file this text was first written in: both translation
// files hold it there.
const char kNoInterface[] = QT_TRANSLATE_NOOP("UdpSender", "No network interface to broadcast on");

} // namespace

bool WakeHost::isValid(QByteArrayView text)
{
    return text == kAllInterfaces || isHostText(text);
}

bool WakeHost::needsNoLookup(const QByteArray& hostText)
{
    if (hostText == kAllInterfaces)
        return true;
    const std::optional<std::uint32_t> address = parseInetAddr(hostText);
    return address && *address != 0;
}

std::optional<QList<std::uint32_t>> WakeHost::addressesOf(UdpSender& sender,
                                                          const QByteArray& hostText,
                                                          const std::function<bool()>& stop)
{
    // A copy: the caller's text may change while a lookup dispatches events.
    const QByteArray host = hostText;
    if (host.isEmpty())
        throw SendError(kNullRemoteAddress);
    if (host == kAllInterfaces) {
        QList<std::uint32_t> addresses = interfaceBroadcasts();
        if (addresses.isEmpty())
            throw SendError(localMessage("UdpSender", kNoInterface));
        return addresses;
    }

    std::optional<std::uint32_t> address = parseInetAddr(host);
    if (!address) {
        // What a lookup cannot take fails without one.
        if (!isLookupName(host))
            throw SendError(kHostLookupCanceled);
        const QPointer<UdpSender> alive(&sender);
        address = lookUpIPv4(host, stop);
        if (alive.isNull())
            return std::nullopt; // destroyed by an event handler during the lookup
        if (!address)
            throw SendError(kHostLookupCanceled);
    }
    if (*address == 0)
        throw SendError(kNullRemoteAddress);
    return QList<std::uint32_t>{*address};
}

void WakeHost::send(UdpSender& sender, const QByteArray& hostText, quint16 port,
                    const QList<QByteArray>& datagrams)
{
    const QByteArray host = hostText;
    // A name is looked up anew for each datagram, as for a send of one.
    const bool once = needsNoLookup(host);
    std::optional<QList<std::uint32_t>> addresses;
    QList<Datagram> out;
    for (const QByteArray& bytes : datagrams) {
        if (!addresses || !once) {
            if (!once && !out.isEmpty()) {
                sender.send(out);
                out.clear();
            }
            addresses = addressesOf(sender, host);
            if (!addresses)
                return;
        }
        for (const std::uint32_t address : *addresses)
            out.append(Datagram{host, address, port, bytes});
    }
    sender.send(out);
}
