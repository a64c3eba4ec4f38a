#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// One UDP port of every IPv4 address, held exclusively and read a datagram
// at a time, with a receive buffer large enough for a burst of wakes. Where
// the system tells (Linux), it also counts the datagrams the system dropped
// for the port, a full buffer above all; Windows tells no program that.
class DatagramReceiver : public QObject
{
    Q_OBJECT
public:
    struct Datagram
    {
        QByteArray data;
        QHostAddress sender;
        quint16 senderPort = 0;
        // Datagrams dropped since the bind, as the system counted them when
        // this one came in; nothing where it does not tell.
        std::optional<quint32> droppedBefore;
    };

    explicit DatagramReceiver(QObject* parent = nullptr);
    ~DatagramReceiver() override;

    // A null text once bound; the reason when the port cannot be had.
    QString bind(quint16 port);
    // The next datagram waiting, or nothing.
    std::optional<Datagram> read();
    // Datagrams dropped since the bind, counted up to now; nothing where the
    // system does not tell.
    std::optional<quint32> dropped() const;
    // No readyRead from now on; safe in a handler of readyRead.
    void stop();

Q_SIGNALS:
    void readyRead();

private:
    class Private;
    std::unique_ptr<Private> d;
};
