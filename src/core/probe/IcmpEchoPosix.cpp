/*
 * Sends the echo requests over one non-blocking socket, then collects replies until the time is
 * over. The index of an address travels as the sequence number and leads a reply back to its place
 * in the answers. An address that sends no reply stays Silent, the value all start with.
 */
#include "IcmpEcho.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs)
{
    std::vector<EchoAnswer> answers(addresses.size(), EchoAnswer::Silent);
    // A ping socket: the kernel sets the identifier and the checksum, and
    // hands back only the replies to this socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd < 0) {
        answers.assign(addresses.size(), EchoAnswer::Unavailable);
        return answers;
    }
    for (size_t i = 0; i < addresses.size(); ++i) {
        icmphdr request{};
        request.type = ICMP_ECHO;
        // The sequence number finds the request again, whatever answers it.
        request.un.echo.sequence = htons(std::uint16_t(i));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(addresses[i]);
        // Only a refusal for lack of rights means Unavailable; after another failure, such as no
        // route, the address stays Silent.
        if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) <
                0 &&
            (errno == EPERM || errno == EACCES))
            answers[i] = EchoAnswer::Unavailable;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Worked out anew each time, so replies and signals do not lengthen the wait: 1500 with
        // 400 gone leaves 1100.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno != EINTR)
            break;
        alignas(icmphdr) unsigned char reply[512];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t size;
        // Empties the socket before the next poll; with nothing left, recvfrom gives -1 at once
        // and ends the loop.
        while ((size = ::recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from),
                                  &fromSize)) >= ssize_t(sizeof(icmphdr))) {
            const auto* header = reinterpret_cast<const icmphdr*>(reply);
            const size_t i = ntohs(header->un.echo.sequence);
            // The sender must match too: a reply from elsewhere with a valid number says nothing
            // about this address.
            if (header->type == ICMP_ECHOREPLY && i < addresses.size() &&
                ntohl(from.sin_addr.s_addr) == addresses[i])
                answers[i] = EchoAnswer::Answered;
            // recvfrom overwrites it with the size it used.
            fromSize = sizeof from;
        }
    }
    ::close(fd);
    return answers;
}
