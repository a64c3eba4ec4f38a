#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QUdpSocket;

// Receives UDP on ports of every IPv4 address and describes each datagram in
// one line: the local time, the sender, the port it came to, and the MAC, the
// entry's name and the password of a magic packet, or that it is none.
class PacketListener : public QObject
{
    Q_OBJECT
public:
    explicit PacketListener(QObject* parent = nullptr);

    // The names to show, by MAC as 12 upper-case hex digits.
    void setNames(const QHash<QByteArray, QByteArray>& names) { m_names = names; }

    // Binds each port; one that cannot be bound is reported by bindFailed and
    // left out. Returns the ports bound.
    QList<quint16> listen(const QList<quint16>& ports);

    // No line from now on; safe in a handler of received.
    void stop() { m_stopped = true; }

Q_SIGNALS:
    void bindFailed(quint16 port, const QString& reason);
    void received(const QByteArray& line);

private:
    void readPending(QUdpSocket* socket, quint16 port);

    QHash<QByteArray, QByteArray> m_names;
    bool m_stopped = false;
};
