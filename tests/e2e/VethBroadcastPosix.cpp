/*
 * Builds a veth pair with the ip tool and listens on it through a UDP socket. setUp() comes first:
 * it makes the pair, gives v0 its address, brings both ends up and binds the socket. After that
 * addNeighbour() can enter fixed neighbours and take() drains what has arrived. The destructor
 * undoes whatever part of this was reached.
 */
#include "VethBroadcast.h"

#include "LoopbackNamespace.h"

#include <QProcess>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The words are cut at each blank, so no argument may hold one: "link set v0 up" becomes four
// arguments. A tool that cannot start, is still running after 10 s or exits with a non-zero code
// gives false, with its error output in reason.
bool ip(const QByteArray& words, QString* reason)
{
    const QStringList arguments = QString::fromLatin1(words).split(QLatin1Char(' '));
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *reason = QStringLiteral("ip %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(process.readAllStandardError()).trimmed() +
                               process.errorString());
        return false;
    }
    return true;
}

} // namespace

bool VethBroadcast::setUp(quint16 port, QString* reason)
{
    // Never outside a namespace of the test's own.
    if (!InLoopbackNamespace()) {
        *reason = QStringLiteral("not in a network namespace of the test's own");
        return false;
    }
    if (!ip("link add v0 type veth peer name v1", reason))
        return false;
    // Set before the next steps, so that the destructor removes the pair even when one of them
    // fails.
    m_made = true;
    if (!ip("addr add 10.250.0.1/24 broadcast 10.250.0.255 dev v0", reason) ||
        !ip("link set v0 up", reason) || !ip("link set v1 up", reason))
        return false;
    if (port == 0)
        return true;

    // Non-blocking, so that take() ends on an empty queue; close-on-exec, so that programs started
    // later do not keep the port bound.
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (m_socket < 0 || ::setsockopt(m_socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
        ::bind(m_socket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        *reason = QStringLiteral("receiver: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool VethBroadcast::addNeighbour(const QByteArray& address, const QByteArray& mac, QString* reason)
{
    return ip("neigh add " + address + " lladdr " + mac + " dev v0 nud permanent", reason);
}

VethBroadcast::~VethBroadcast()
{
    if (m_socket >= 0)
        ::close(m_socket);
    QString ignored;
    if (m_made)
        ip("link del v0", &ignored);
}

QList<VethBroadcast::Arrival> VethBroadcast::take()
{
    QList<Arrival> arrivals;
    for (;;) {
        char data[2048];
        char control[256];
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = ::recvmsg(m_socket, &message, 0);
        if (size < 0)
            return arrivals;
        Arrival arrival{QByteArray(data, size), QByteArray()};
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(c), sizeof info);
                char text[INET_ADDRSTRLEN] = {};
                ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                arrival.destination = text;
            }
        }
        arrivals.append(arrival);
    }
}
