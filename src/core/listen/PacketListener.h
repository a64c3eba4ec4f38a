#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DatagramReceiver;

// Receives UDP on ports of every IPv4 address and describes each datagram in
// one line: the local time, the sender, the port it came to, and the MAC, the
// entry's name and the password of a magic packet, or that it is none. Where
// the system counts the datagrams it dropped, a line says how many were lost,
// before the first datagram that came after them.
class PacketListener : public QObject
{
    Q_OBJECT
public:
    explicit PacketListener(QObject* parent = nullptr);
    ~PacketListener() override;

    // The names to show, by MAC as 12 upper-case hex digits.
    void setNames(const QHash<QByteArray, QByteArray>& names) { m_names = names; }

    // Binds each port; one that cannot be bound is reported by bindFailed and
    // left out. Returns the ports bound.
    QList<quint16> listen(const QList<quint16>& ports);

    // No line from now on; safe in a handler of received.
    void stop();

Q_SIGNALS:
    void bindFailed(quint16 port, const QString& reason);
    void received(const QByteArray& line);

private:
    struct Port
    {
        DatagramReceiver* receiver = nullptr;
        quint16 number = 0;
        quint32 reportedDrops = 0;
    };

    void readPending(Port& port);
    void reportDrops(Port& port, quint32 dropped);

    QHash<QByteArray, QByteArray> m_names;
    std::vector<std::unique_ptr<Port>> m_ports;
    bool m_stopped = false;
};
