#include "DatagramReceiver.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/sock_diag.h>

namespace {

// A burst of tens of thousands of wakes, as the system counts a datagram's
// memory. The system doubles what it grants; without the right to more,
// net.core.rmem_max caps it.
constexpr int kReceiveBufferBytes = 16 * 1024 * 1024;

// Larger than any UDP datagram over IPv4.
constexpr size_t kLargestDatagram = 65536;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void takeLargeBuffer(int fd)
{
    const int size = kReceiveBufferBytes;
#ifdef SO_RCVBUFFORCE
    // Past rmem_max where the process may (CAP_NET_ADMIN).
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0)
        return;
#endif
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}

} // namespace

class DatagramReceiver::Private
{
public:
    ~Private()
    {
        if (fd >= 0)
            ::close(fd);
    }

    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    QByteArray buffer;
};

DatagramReceiver::DatagramReceiver(QObject* parent) : QObject(parent), d(new Private) {}

DatagramReceiver::~DatagramReceiver()
{
    // The notifier goes before its descriptor.
    delete d->notifier;
}

QString DatagramReceiver::bind(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return reasonOf(errno);
    d->fd = fd;
    takeLargeBuffer(fd);
    // Each datagram then carries the count of those dropped before it.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    // No SO_REUSEADDR: a port another program holds must be reported, not
    // shared with it unseen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return reasonOf(errno);
    d->buffer.resize(kLargestDatagram);
    d->notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read);
    connect(d->notifier, &QSocketNotifier::activated, this, &DatagramReceiver::readyRead);
    return QString();
}

std::optional<DatagramReceiver::Datagram> DatagramReceiver::read()
{
    if (d->buffer.isEmpty())
        return std::nullopt; // not bound
    sockaddr_in sender{};
    iovec data{d->buffer.data(), size_t(d->buffer.size())};
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(quint32))> control{};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    ssize_t size = -1;
    do {
        size = ::recvmsg(d->fd, &message, MSG_DONTWAIT);
    } while (size < 0 && errno == EINTR);
    // EAGAIN: none waiting. Nothing else can fail on a bound socket that
    // asks for no error queue.
    if (size < 0)
        return std::nullopt;
    Datagram datagram;
    datagram.data = d->buffer.first(size);
    datagram.sender = QHostAddress(ntohl(sender.sin_addr.s_addr));
    datagram.senderPort = ntohs(sender.sin_port);
    // Sent only once the count is no longer 0.
    datagram.droppedBefore = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
            quint32 count = 0;
            std::memcpy(&count, CMSG_DATA(c), sizeof count);
            datagram.droppedBefore = count;
        }
    }
    return datagram;
}

std::optional<quint32> DatagramReceiver::dropped() const
{
    // The same count as SO_RXQ_OVFL's, also for drops after the last
    // datagram that came in.
    std::array<quint32, SK_MEMINFO_VARS> memory{};
    socklen_t size = sizeof memory;
    if (d->fd >= 0 && ::getsockopt(d->fd, SOL_SOCKET, SO_MEMINFO, memory.data(), &size) == 0 &&
        size > SK_MEMINFO_DROPS * sizeof(quint32))
        return memory[SK_MEMINFO_DROPS];
    return std::nullopt;
}

void DatagramReceiver::stop()
{
    if (d->notifier)
        d->notifier->setEnabled(false);
}
