#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A veth pair in the test's own network namespace: v0 with 10.250.0.1/24 and
// its broadcast 10.250.0.255, v1 its peer, both up. Nothing can leave the
// namespace through it. A socket bound to 0.0.0.0 on the given UDP port
// collects what arrives there with the address each datagram was sent to.
class VethBroadcast
{
public:
    // Only inside the test's loopback namespace; false with the reason when
    // the pair or the socket cannot be made here. Port 0: no socket.
    bool setUp(quint16 port, QString* reason);
    // A permanent entry of the system's neighbour table on v0, once the
    // system's own table (on Windows, Wine's) shows it.
    bool addNeighbour(const QByteArray& ip, const QByteArray& mac, QString* reason);
    // The pair goes; so does the socket.
    ~VethBroadcast();

    struct Arrival
    {
        QByteArray data;
        QByteArray destination; // dotted, as IP_PKTINFO gives it
    };
    QList<Arrival> take();

private:
    bool m_made = false;
    int m_socket = -1; // a descriptor, or on Windows a SOCKET that fits one
};
