/*
 * Collects the datagrams a test sends over loopback and builds the packet to expect. Call bind
 * first; take, discardPending and sentBefore all drain the one socket, so what one reads the
 * others never see.
 */
#include "LoopbackReceiver.h"

#include "core/net/UdpSender.h"
#include "core/wake/Wake.h"

#include <QHostAddress>
#include <QTest>

namespace {

// No test may wake this MAC itself: its packet would equal the marker and end sentBefore early.
const QByteArray kMarkerMac = QByteArrayLiteral("00000000000E");

} // namespace

bool LoopbackReceiver::bind()
{
    return m_socket.bind(QHostAddress::LocalHost, kWakePort);
}

bool LoopbackReceiver::isBound() const
{
    return m_socket.state() == QAbstractSocket::BoundState;
}

QList<QByteArray> LoopbackReceiver::take()
{
    QList<QByteArray> datagrams;
    while (m_socket.hasPendingDatagrams())
        datagrams.append(m_socket.receiveDatagram().data());
    return datagrams;
}

void LoopbackReceiver::discardPending()
{
    while (m_socket.hasPendingDatagrams())
        m_socket.receiveDatagram();
}

std::optional<QList<QNetworkDatagram>> LoopbackReceiver::sentBefore(UdpSender& sender)
{
    sendMagicPacket(sender, QByteArrayLiteral("127.0.0.1"), kMarkerMac);
    const QByteArray marker = packetFor(kMarkerMac);
    QList<QNetworkDatagram> received;
    for (;;) {
        // The 10 seconds start again for each datagram, so they limit silence, not the whole call.
        if (!QTest::qWaitFor([&] { return m_socket.hasPendingDatagrams(); }, 10000))
            return std::nullopt;
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        if (datagram.senderPort() != sender.localPort())
            continue;
        if (datagram.data() == marker)
            return received;
        received.append(datagram);
    }
}

QByteArray LoopbackReceiver::packetFor(const QByteArray& macText)
{
    // 6 + 6 * 16 = 102 bytes; separators in macText would use up the 12 characters.
    return QByteArray(6, '\xFF') + QByteArray::fromHex(macText.left(12)).repeated(16);
}
