#include "UdpSender.h"

#include "InetAddr.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>
#include <QUdpSocket>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

namespace {

const char kNullRemoteAddress[] = "Null Remote Address";
const char kHostLookupCanceled[] = "Host Lookup Canceled";

// What a resolver can take at all; anything else fails without a lookup.
bool isResolvableName(const QByteArray& name)
{
    if (name.contains('\0'))
        return false;
    QByteArray body = name;
    if (body.endsWith('.'))
        body.chop(1); // a fully qualified name's root
    if (body.isEmpty() || body.size() > 253)
        return false;
    for (const QByteArray& label : body.split('.')) {
        if (label.isEmpty() || label.size() > 63)
            return false;
    }
    return true;
}

// Each call has its own state, so a send started from an event handler while
// another waits does not disturb it.
std::optional<std::uint32_t> lookUpIPv4(const QByteArray& name)
{
    const QString host = QString::fromLocal8Bit(name);
    QHostInfo info;
    if (QCoreApplication::instance() == nullptr) {
        info = QHostInfo::fromName(host);
    } else {
        bool answered = false;
        QObject context;
        QHostInfo::lookupHost(host, &context, [&](const QHostInfo& answer) {
            info = answer;
            answered = true;
        });
        // Not a nested exec(): a quit() elsewhere must not cut the wait short.
        while (!answered)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (info.error() != QHostInfo::NoError)
        return std::nullopt;
    for (const QHostAddress& address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toIPv4Address();
    }
    return std::nullopt;
}

#ifdef Q_OS_UNIX

// The system's own words for a refusal, which Qt would replace with its own.
QString sendDatagram(QUdpSocket& socket, const QByteArray& datagram, std::uint32_t address,
                     quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    const int fd = static_cast<int>(socket.socketDescriptor());
    for (int attempt = 0;; ++attempt) {
        const ssize_t sent = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                                      reinterpret_cast<const sockaddr*>(&to), sizeof to);
        if (sent == datagram.size())
            return QString();
        if (sent >= 0)
            return QStringLiteral("datagram cut short");
        if (errno == EINTR)
            continue;
        // The socket does not block; a full send queue drains in moments.
        if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) && attempt < 50) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 100);
            continue;
        }
        return QString::fromLocal8Bit(std::strerror(errno));
    }
}

#else

QString sendDatagram(QUdpSocket& socket, const QByteArray& datagram, std::uint32_t address,
                     quint16 port)
{
    if (socket.writeDatagram(datagram, QHostAddress(address), port) == datagram.size())
        return QString();
    return socket.errorString();
}

#endif

} // namespace

UdpSender::UdpSender(QObject* parent) : QObject(parent), m_socket(new QUdpSocket(this))
{
    // Datagrams go straight to the network; asking the system for a proxy
    // would only load its configuration.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    // Qt sets SO_BROADCAST on every UDP socket it opens.
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0)) {
        throw UDPSockError("Unknown Error No. " +
                           std::to_string(static_cast<int>(m_socket->error())));
    }
}

UdpSender::~UdpSender() = default;

quint16 UdpSender::localPort() const
{
    return m_socket->localPort();
}

void UdpSender::send(const QByteArray& hostText, quint16 port, const QByteArray& datagram)
{
    // A copy: the caller's text may change while a lookup dispatches events.
    const QByteArray host = hostText;
    if (host.isEmpty())
        throw UDPSockError(kNullRemoteAddress);

    std::optional<std::uint32_t> address = parseInetAddr(host);
    if (!address) {
        if (!isResolvableName(host))
            throw UDPSockError(kHostLookupCanceled);
        const QPointer<UdpSender> self(this);
        address = lookUpIPv4(host);
        if (self.isNull())
            return; // destroyed by an event handler during the lookup
        if (!address)
            throw UDPSockError(kHostLookupCanceled);
    }
    if (*address == 0)
        throw UDPSockError(kNullRemoteAddress);

    const QString reason = sendDatagram(*m_socket, datagram, *address, port);
    if (!reason.isNull()) {
        throw UDPSockError("Unable to send to " + host.toStdString() + ": " +
                           reason.toLocal8Bit().toStdString());
    }
}
