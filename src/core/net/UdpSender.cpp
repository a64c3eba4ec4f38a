#include "UdpSender.h"

#include "DatagramBatch.h"
#include "SendError.h"
#include "core/i18n/LocalMessage.h"
#include "core/text/ShownText.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <string>

namespace {

void throwIfRefused(const QByteArray& host, const QString& reason)
{
    if (!reason.isNull()) {
        throw SendError(localMessage("UdpSender",
                                     QT_TRANSLATE_NOOP("UdpSender", "Unable to send to %1: %2"),
                                     {escapedControls(host), reason.toLocal8Bit()}));
    }
}

} // namespace

UdpSender::UdpSender(QObject* parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    // Datagrams go straight to the network; asking the system for a proxy
    // would only load its configuration.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Qt sets SO_BROADCAST on every UDP socket it opens.
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0)) {
        throw SendError("Unknown Error No. " + std::to_string(static_cast<int>(m_socket->error())));
    }
}

UdpSender::~UdpSender() = default;

quint16 UdpSender::localPort() const
{
    return m_socket->localPort();
}

void UdpSender::send(const QList<Datagram>& datagrams, const std::function<void(qsizetype)>& sent)
{
    qsizetype done = 0;
    const QString reason = sendDatagrams(*m_socket, datagrams, done, sent);
    if (!reason.isNull())
        throwIfRefused(datagrams.at(done).host, reason);
}
