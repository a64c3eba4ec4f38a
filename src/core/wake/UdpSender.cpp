#include "UdpSender.h"

#include "InetAddr.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QPointer>
#include <QUdpSocket>
#include <algorithm>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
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
std::optional<std::uint32_t> lookUpIPv4(const QByteArray& name, const std::function<bool()>& stop)
{
    const QString host = QString::fromLocal8Bit(name);
    QHostInfo info;
    if (QCoreApplication::instance() == nullptr) {
        info = QHostInfo::fromName(host);
    } else {
        bool answered = false;
        QObject context;
        const int lookup = QHostInfo::lookupHost(host, &context, [&](const QHostInfo& answer) {
            info = answer;
            answered = true;
        });
        // Not a nested exec(): a quit() elsewhere must not cut the wait short.
        // An end asked for by a signal must: a silent name server holds the
        // answer for many seconds.
        while (!answered) {
            if (stop && stop()) {
                QHostInfo::abortHostLookup(lookup);
                throw SendStopped();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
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

// Datagrams handed to the system in one call: each call costs about as much
// as a datagram, so a few dozen make it small beside them.
constexpr int kDatagramsPerCall = 32;

// How many datagrams from `from` on went out in one system call, or -1 with
// errno set; `cutShort` tells of one the system took only in part.
int sendSome(int fd, sockaddr_in& to, const QList<QByteArray>& datagrams, qsizetype from,
             bool& cutShort)
{
#ifdef Q_OS_LINUX
    const int count = int(std::min<qsizetype>(datagrams.size() - from, kDatagramsPerCall));
    mmsghdr messages[kDatagramsPerCall] = {};
    iovec parts[kDatagramsPerCall];
    for (int i = 0; i < count; ++i) {
        const QByteArray& datagram = datagrams.at(from + i);
        parts[i] = {const_cast<char*>(datagram.constData()), size_t(datagram.size())};
        messages[i].msg_hdr.msg_name = &to;
        messages[i].msg_hdr.msg_namelen = sizeof to;
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    const int sent = ::sendmmsg(fd, messages, unsigned(count), 0);
    for (int i = 0; i < sent; ++i) {
        if (messages[i].msg_len != parts[i].iov_len) {
            cutShort = true;
            return i;
        }
    }
    return sent;
#else
    const QByteArray& datagram = datagrams.at(from);
    const ssize_t sent = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    cutShort = sent >= 0 && sent != datagram.size();
    return sent < 0 ? -1 : cutShort ? 0 : 1;
#endif
}

// The system's own words for a refusal, which Qt would replace with its own.
QString sendDatagrams(QUdpSocket& socket, const QList<QByteArray>& datagrams, std::uint32_t address,
                      quint16 port)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    const int fd = static_cast<int>(socket.socketDescriptor());
    qsizetype done = 0;
    for (int stalls = 0; done < datagrams.size();) {
        bool cutShort = false;
        const int sent = sendSome(fd, to, datagrams, done, cutShort);
        if (cutShort)
            return QStringLiteral("datagram cut short");
        if (sent >= 0) {
            done += sent;
            stalls = 0;
            continue;
        }
        if (errno == EINTR)
            continue;
        // The socket does not block; a full send queue drains in moments.
        if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) && stalls < 50) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, 100);
            ++stalls;
            continue;
        }
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    return QString();
}

#else

QString sendDatagrams(QUdpSocket& socket, const QList<QByteArray>& datagrams, std::uint32_t address,
                      quint16 port)
{
    const QHostAddress to(address);
    for (const QByteArray& datagram : datagrams) {
        if (socket.writeDatagram(datagram, to, port) != datagram.size())
            return socket.errorString();
    }
    return QString();
}

#endif

void throwIfRefused(const QByteArray& host, const QString& reason)
{
    if (!reason.isNull()) {
        throw SendError("Unable to send to " + host.toStdString() + ": " +
                        reason.toLocal8Bit().toStdString());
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

void UdpSender::send(const QByteArray& hostText, quint16 port, const QByteArray& datagram)
{
    // A copy: the caller's text may change while a lookup dispatches events.
    const QByteArray host = hostText;
    if (host.isEmpty())
        throw SendError(kNullRemoteAddress);

    std::optional<std::uint32_t> address = parseInetAddr(host);
    if (!address) {
        if (!isResolvableName(host))
            throw SendError(kHostLookupCanceled);
        const QPointer<UdpSender> self(this);
        address = lookUpIPv4(host, m_stop);
        if (self.isNull())
            return; // destroyed by an event handler during the lookup
        if (!address)
            throw SendError(kHostLookupCanceled);
    }
    if (*address == 0)
        throw SendError(kNullRemoteAddress);

    throwIfRefused(host, sendDatagrams(*m_socket, {datagram}, *address, port));
}

void UdpSender::send(const QByteArray& hostText, quint16 port, const QList<QByteArray>& datagrams)
{
    const QByteArray host = hostText;
    if (!needsNoLookup(host)) {
        const QPointer<UdpSender> self(this);
        for (const QByteArray& datagram : datagrams) {
            if (self.isNull())
                return;
            send(host, port, datagram);
        }
        return;
    }
    throwIfRefused(host, sendDatagrams(*m_socket, datagrams, *parseInetAddr(host), port));
}

bool UdpSender::needsNoLookup(const QByteArray& hostText)
{
    const std::optional<std::uint32_t> address = parseInetAddr(hostText);
    return address && *address != 0;
}
