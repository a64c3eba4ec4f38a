#include "UdpSender.h"

#include "HostText.h"
#include "InetAddr.h"
#include "core/i18n/LocalMessage.h"
#include "core/text/ShownText.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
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
const char kNoInterface[] = QT_TRANSLATE_NOOP("UdpSender", "No network interface to broadcast on");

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
        // The answer and the end can come in one dispatch: the end still wins.
        if (stop && stop())
            throw SendStopped();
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

sockaddr_in socketAddressOf(const Datagram& datagram)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(datagram.port);
    to.sin_addr.s_addr = htonl(datagram.address);
    return to;
}

// How many datagrams from `from` on went out in one system call, or -1 with
// errno set; `cutShort` tells of one the system took only in part.
int sendSome(int fd, const QList<Datagram>& datagrams, qsizetype from, bool& cutShort)
{
#ifdef Q_OS_LINUX
    const int count = int(std::min<qsizetype>(datagrams.size() - from, kDatagramsPerCall));
    mmsghdr messages[kDatagramsPerCall] = {};
    iovec parts[kDatagramsPerCall];
    sockaddr_in targets[kDatagramsPerCall];
    for (int i = 0; i < count; ++i) {
        const Datagram& datagram = datagrams.at(from + i);
        targets[i] = socketAddressOf(datagram);
        parts[i] = {const_cast<char*>(datagram.bytes.constData()), size_t(datagram.bytes.size())};
        messages[i].msg_hdr.msg_name = &targets[i];
        messages[i].msg_hdr.msg_namelen = sizeof targets[i];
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
    const Datagram& datagram = datagrams.at(from);
    const sockaddr_in to = socketAddressOf(datagram);
    const ssize_t sent = ::sendto(fd, datagram.bytes.constData(), size_t(datagram.bytes.size()), 0,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    cutShort = sent >= 0 && sent != datagram.bytes.size();
    return sent < 0 ? -1 : cutShort ? 0 : 1;
#endif
}

// The system's own words for a refusal, which Qt would replace with its own;
// `done` is how many went out.
QString sendDatagrams(QUdpSocket& socket, const QList<Datagram>& datagrams, qsizetype& done,
                      const std::function<void(qsizetype)>& sent)
{
    const int fd = static_cast<int>(socket.socketDescriptor());
    for (int stalls = 0; done < datagrams.size();) {
        bool cutShort = false;
        const int count = sendSome(fd, datagrams, done, cutShort);
        for (int i = 0; i < count && sent; ++i)
            sent(done + i);
        if (count > 0)
            done += count;
        if (cutShort)
            return QStringLiteral("datagram cut short");
        if (count >= 0) {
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

QString sendDatagrams(QUdpSocket& socket, const QList<Datagram>& datagrams, qsizetype& done,
                      const std::function<void(qsizetype)>& sent)
{
    for (; done < datagrams.size(); ++done) {
        const Datagram& datagram = datagrams.at(done);
        if (socket.writeDatagram(datagram.bytes, QHostAddress(datagram.address), datagram.port) !=
            datagram.bytes.size())
            return socket.errorString();
        if (sent)
            sent(done);
    }
    return QString();
}

#endif

// The interfaces as the system lists them, each broadcast address once.
QList<std::uint32_t> interfaceBroadcasts()
{
    QList<std::uint32_t> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = adapter.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::CanBroadcast) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            if (broadcast.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const std::uint32_t address = broadcast.toIPv4Address();
            if (address != 0 && !addresses.contains(address))
                addresses.append(address);
        }
    }
    return addresses;
}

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

std::optional<QList<std::uint32_t>> UdpSender::addressesOf(const QByteArray& hostText)
{
    // A copy: the caller's text may change while a lookup dispatches events.
    const QByteArray host = hostText;
    if (host.isEmpty())
        throw SendError(kNullRemoteAddress);
    if (host == kAllInterfaces) {
        QList<std::uint32_t> addresses = interfaceBroadcasts();
        if (addresses.isEmpty())
            throw SendError(localMessage("UdpSender", kNoInterface));
        return addresses;
    }

    std::optional<std::uint32_t> address = parseInetAddr(host);
    if (!address) {
        // What a lookup cannot take fails without one.
        if (!isLookupName(host))
            throw SendError(kHostLookupCanceled);
        const QPointer<UdpSender> self(this);
        address = lookUpIPv4(host, m_stop);
        if (self.isNull())
            return std::nullopt; // destroyed by an event handler during the lookup
        if (!address)
            throw SendError(kHostLookupCanceled);
    }
    if (*address == 0)
        throw SendError(kNullRemoteAddress);
    return QList<std::uint32_t>{*address};
}

void UdpSender::send(const QList<Datagram>& datagrams, const std::function<void(qsizetype)>& sent)
{
    qsizetype done = 0;
    const QString reason = sendDatagrams(*m_socket, datagrams, done, sent);
    if (!reason.isNull())
        throwIfRefused(datagrams.at(done).host, reason);
}

void UdpSender::send(const QByteArray& hostText, quint16 port, const QByteArray& datagram)
{
    send(hostText, port, QList<QByteArray>{datagram});
}

void UdpSender::send(const QByteArray& hostText, quint16 port, const QList<QByteArray>& datagrams)
{
    const QByteArray host = hostText;
    // A name is looked up anew for each datagram, as for a send of one.
    const bool once = needsNoLookup(host);
    std::optional<QList<std::uint32_t>> addresses;
    QList<Datagram> out;
    for (const QByteArray& bytes : datagrams) {
        if (!addresses || !once) {
            if (!once && !out.isEmpty()) {
                send(out);
                out.clear();
            }
            addresses = addressesOf(host);
            if (!addresses)
                return;
        }
        for (const std::uint32_t address : *addresses)
            out.append(Datagram{host, address, port, bytes});
    }
    send(out);
}

bool UdpSender::needsNoLookup(const QByteArray& hostText)
{
    if (hostText == kAllInterfaces)
        return true;
    const std::optional<std::uint32_t> address = parseInetAddr(hostText);
    return address && *address != 0;
}
