#include "DatagramBatch.h"

#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

namespace {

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
}

} // namespace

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
