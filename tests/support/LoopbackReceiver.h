#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <optional>

class UdpSender;

// A socket on 127.0.0.1 UDP port 80 that collects what a sender put out.
class LoopbackReceiver
{
public:
    bool bind();
    bool isBound() const;
    void discardPending();
    // Everything waiting: loopback delivers before the send returns, so this
    // is all that was sent so far.
    QList<QByteArray> take();

    // Every datagram from the sender's socket up to a marker sent through the
    // same socket: datagrams of one socket arrive in order, so this is exactly
    // what the sender put out before it. nullopt when the marker never comes.
    std::optional<QList<QNetworkDatagram>> sentBefore(UdpSender& sender);

    static QByteArray packetFor(const QByteArray& macText);

private:
    QUdpSocket m_socket;
};
