#include "PacketListener.h"

#include "ReceivedPacket.h"
#include "core/language/LocalMessage.h"
#include "core/text/ShownText.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

// The listener's lines keep the bytes of the names in the settings file.
QByteArray message(const char* sourceText, const QList<QByteArray>& arguments)
{
    return QByteArray::fromStdString(localMessage("PacketListener", sourceText, arguments));
}

} // namespace

PacketListener::PacketListener(QObject* parent) : QObject(parent) {}

QList<quint16> PacketListener::listen(const QList<quint16>& ports)
{
    QList<quint16> bound;
    for (const quint16 port : ports) {
        auto* socket = new QUdpSocket(this);
        // Exclusive, also on Windows: a port another program holds must be
        // reported, not shared with it unseen.
        if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress)) {
            Q_EMIT bindFailed(port, socket->errorString());
            delete socket;
            continue;
        }
        connect(socket, &QUdpSocket::readyRead, this,
                [this, socket, port] { readPending(socket, port); });
        bound.append(port);
    }
    return bound;
}

void PacketListener::readPending(QUdpSocket* socket, quint16 port)
{
    while (!m_stopped && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const QByteArray data = datagram.data();
        QByteArray what;
        if (const auto packet = ReceivedPacket::fromDatagram(data)) {
            const QByteArray mac = packet->macText();
            what = mac;
            if (const auto name = m_names.constFind(mac); name != m_names.cend())
                what += " \"" + escapedControls(*name) + '"';
            if (!packet->password.isEmpty())
                what = message(QT_TRANSLATE_NOOP("PacketListener", "%1 password %2"),
                               {what, packet->password.toHex('-').toUpper()});
        } else {
            what = message(QT_TRANSLATE_NOOP("PacketListener", "not a magic packet (%1 bytes)"),
                           {QByteArray::number(data.size())});
        }
        Q_EMIT received(
            message(QT_TRANSLATE_NOOP("PacketListener", "%1 from %2:%3 to port %4: %5"),
                    {QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss").toLatin1(),
                     datagram.senderAddress().toString().toLatin1(),
                     QByteArray::number(datagram.senderPort()), QByteArray::number(port), what}));
    }
}
