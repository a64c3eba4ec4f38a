#pragma once

#include <QByteArray>
#include <QObject>
#include <stdexcept>

class QUdpSocket;

class UDPSockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One IPv4 datagram socket, bound to any address and an ephemeral port at
// creation, broadcast enabled. The remote host text is converted or looked up
// anew on every send; a host name lookup dispatches pending events while it waits.
class UdpSender : public QObject
{
    Q_OBJECT
public:
    explicit UdpSender(QObject* parent = nullptr); // throws UDPSockError("Unknown Error No. N")
    ~UdpSender() override;

    int RemotePort() const { return m_remotePort; }
    QByteArray RemoteHost() const { return m_remoteHost; }
    void SetRemotePort(int port) { m_remotePort = port; }
    void SetRemoteHost(const QByteArray& host) { m_remoteHost = host; }
    quint16 LocalPort() const;

    // Throws UDPSockError "Null Remote Address" / "Host Lookup Canceled";
    // a datagram the network refuses is dropped silently.
    void SendBuffer(const QByteArray& data);

private:
    QUdpSocket* m_socket;
    int m_remotePort = 0;
    QByteArray m_remoteHost;
};
