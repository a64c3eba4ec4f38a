#include "DatagramReceiver.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QVariant>

namespace {

// A burst of tens of thousands of wakes; Windows grants it without a limit of
// its own.
constexpr int kReceiveBufferBytes = 16 * 1024 * 1024;

} // namespace

// Windows counts no drops per socket: the system's UDP figures
// (GetUdpStatistics) are of every program together, so dropped() tells
// nothing here.
class DatagramReceiver::Private
{
public:
    QUdpSocket* socket = nullptr;
    bool stopped = false;
};

DatagramReceiver::DatagramReceiver(QObject* parent) : QObject(parent), d(new Private) {}

DatagramReceiver::~DatagramReceiver() = default;

QString DatagramReceiver::bind(quint16 port)
{
    auto* socket = new QUdpSocket(this);
    // Exclusive: a port another program holds must be reported, not shared
    // with it unseen.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress)) {
        const QString reason = socket->errorString();
        delete socket;
        return reason;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kReceiveBufferBytes);
    d->socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, [this] {
        if (!d->stopped)
            Q_EMIT readyRead();
    });
    return QString();
}

std::optional<DatagramReceiver::Datagram> DatagramReceiver::read()
{
    if (!d->socket || !d->socket->hasPendingDatagrams())
        return std::nullopt;
    const QNetworkDatagram datagram = d->socket->receiveDatagram();
    return Datagram{datagram.data(), datagram.senderAddress(), quint16(datagram.senderPort()),
                    std::nullopt};
}

std::optional<quint32> DatagramReceiver::dropped() const
{
    return std::nullopt;
}

void DatagramReceiver::stop()
{
    d->stopped = true;
}
