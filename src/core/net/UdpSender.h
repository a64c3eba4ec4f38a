#pragma once

#include "Datagram.h"

#include <QList>
#include <QObject>

#include <functional>

class QUdpSocket;

// One IPv4 datagram socket, bound to any address and an ephemeral port at
// creation, broadcast enabled. Where a host text's datagrams go is the
// wake's to say (WakeHost); this socket sends them.
class UdpSender : public QObject
{
    Q_OBJECT
public:
    explicit UdpSender(QObject* parent = nullptr); // throws SendError("Unknown Error No. N")
    ~UdpSender() override;

    quint16 localPort() const;

    // The datagrams in order, several to a system call where the system
    // allows, whatever their targets. `sent` is told the index of each one
    // the system took. Throws SendError "Unable to send to <its host>: <the
    // system's reason>" at the first refused (those before it went out).
    void send(const QList<Datagram>& datagrams, const std::function<void(qsizetype)>& sent = {});

private:
    QUdpSocket* m_socket;
};
