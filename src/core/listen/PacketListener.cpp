#include "PacketListener.h"

#include "DatagramReceiver.h"
#include "core/i18n/LocalMessage.h"
#include "core/text/ShownText.h"
#include "core/wake/MagicPacket.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr int kBatch = 1024;

// The listener's lines keep the bytes of the names in the settings file.
QByteArray message(const char* sourceText, const QList<QByteArray>& arguments)
{
    return QByteArray::fromStdString(localMessage("PacketListener", sourceText, arguments));
}

QByteArray lineOf(const DatagramReceiver::Datagram& datagram, quint16 port,
                  const QHash<QByteArray, QByteArray>& names)
{
    QByteArray what;
    if (const auto packet = MagicPacket::fromDatagram(datagram.data)) {
        const QByteArray mac = packet->macText();
        what = mac;
        if (const auto name = names.constFind(mac); name != names.cend())
            what += " \"" + escapedControls(*name) + '"';
        if (!packet->password.isEmpty())
            what = message(QT_TRANSLATE_NOOP("PacketListener", "%1 password %2"),
                           {what, packet->password.toHex('-').toUpper()});
    } else {
        what = message(QT_TRANSLATE_NOOP("PacketListener", "not a magic packet (%1 bytes)"),
                       {QByteArray::number(datagram.data.size())});
    }
    return message(QT_TRANSLATE_NOOP("PacketListener", "%1 from %2:%3 to port %4: %5"),
                   {QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss").toLatin1(),
                    datagram.sender.toString().toLatin1(), QByteArray::number(datagram.senderPort),
                    QByteArray::number(port), what});
}

} // namespace

PacketListener::PacketListener(QObject* parent) : QObject(parent) {}

PacketListener::~PacketListener() = default;

QList<quint16> PacketListener::listen(const QList<quint16>& ports)
{
    QList<quint16> bound;
    for (const quint16 number : ports) {
        auto* receiver = new DatagramReceiver(this);
        const QString reason = receiver->bind(number);
        if (!reason.isNull()) {
            Q_EMIT bindFailed(number, reason);
            delete receiver;
            continue;
        }
        Port* port = m_ports.emplace_back(new Port{receiver, number}).get();
        connect(receiver, &DatagramReceiver::readyRead, this, [this, port] { readPending(*port); });
        bound.append(number);
    }
    return bound;
}

void PacketListener::stop()
{
    m_stopped = true;
    for (const std::unique_ptr<Port>& port : m_ports)
        port->receiver->stop();
}

void PacketListener::readPending(Port& port)
{
    // A batch at a time: under a flood that never lets up, a signal, the
    // other ports and a gone output still have their turn.
    for (int count = 0; count < kBatch; ++count) {
        if (m_stopped)
            return;
        const std::optional<DatagramReceiver::Datagram> datagram = port.receiver->read();
        if (!datagram) {
            // Drops since the last datagram are told now, or they would wait
            // for the next one.
            if (const std::optional<quint32> dropped = port.receiver->dropped())
                reportDrops(port, *dropped);
            return;
        }
        if (datagram->droppedBefore)
            reportDrops(port, *datagram->droppedBefore);
        if (!m_stopped)
            Q_EMIT received(lineOf(*datagram, port.number, m_names));
    }
    // The rest when the receiver tells again.
}

void PacketListener::reportDrops(Port& port, quint32 dropped)
{
    // The count is the system's 32-bit one, and a datagram read after the
    // last look may carry an older figure.
    const quint32 grown = dropped - port.reportedDrops;
    if (grown == 0 || grown > 0x7FFFFFFF)
        return;
    port.reportedDrops = dropped;
    Q_EMIT received(QCoreApplication::translate("PacketListener", "%n datagram(s) lost to port %1",
                                                nullptr, int(grown))
                        .arg(port.number)
                        .toLocal8Bit());
}
