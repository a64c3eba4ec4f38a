#include "PacketListener.h"

#include "ReceivedPacket.h"

#include <QDateTime>
#include <QNetworkDatagram>
#include <QUdpSocket>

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
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        QByteArray line = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss").toLatin1();
        line += " from " + datagram.senderAddress().toString().toLatin1() + ':' +
                QByteArray::number(datagram.senderPort()) + " to port " + QByteArray::number(port) +
                ": ";
        const QByteArray data = datagram.data();
        if (const auto packet = ReceivedPacket::fromDatagram(data)) {
            const QByteArray mac = packet->macText();
            line += mac;
            if (const auto name = m_names.constFind(mac); name != m_names.cend())
                line += " \"" + *name + '"';
            if (!packet->password.isEmpty())
                line += " password " + packet->password.toHex('-').toUpper();
        } else {
            line += "not a magic packet (" + QByteArray::number(data.size()) + " bytes)";
        }
        Q_EMIT received(line);
    }
}
