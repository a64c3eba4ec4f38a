#pragma once

#include "SendError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <functional>
#include <stdexcept>

class QUdpSocket;

// A send given up because the run is ending: nothing went out, and there is
// no failure to report.
class SendStopped : public std::exception
{
public:
    const char* what() const noexcept override { return "stopped"; }
};

// One IPv4 datagram socket, bound to any address and an ephemeral port at
// creation, broadcast enabled. The host text is converted or looked up anew
// on every send; a host name lookup dispatches pending events while it waits.
class UdpSender : public QObject
{
    Q_OBJECT
public:
    explicit UdpSender(QObject* parent = nullptr); // throws SendError("Unknown Error No. N")
    ~UdpSender() override;

    quint16 localPort() const;

    // One datagram to the host text's IPv4 address. Throws SendError
    // "Null Remote Address", "Host Lookup Canceled", or "Unable to send to
    // <host>: <the system's reason>" when the network refuses it.
    void send(const QByteArray& hostText, quint16 port, const QByteArray& datagram);
    // Several datagrams to one host text, in order, thrown at as send() is at
    // the first that fails (those before it went out). An address is read
    // once and the datagrams go several to a system call where the system
    // allows; a name is looked up anew for each.
    void send(const QByteArray& hostText, quint16 port, const QList<QByteArray>& datagrams);

    // True when the host text is an address as it stands (dotted, not
    // 0.0.0.0): a send to it then dispatches no events.
    static bool needsNoLookup(const QByteArray& hostText);

    // Asked while a lookup waits: once it holds, the send throws SendStopped.
    void setStopRequest(std::function<bool()> stop) { m_stop = std::move(stop); }

private:
    QUdpSocket* m_socket;
    std::function<bool()> m_stop;
};
