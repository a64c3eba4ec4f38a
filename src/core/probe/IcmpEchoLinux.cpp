#include "IcmpEcho.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

namespace {

using Clock = std::chrono::steady_clock;

// What a reply takes of the socket's receive buffer, counted generously: an
// echo reply on loopback takes about 830 bytes, one from a network card
// may take a page fragment.
constexpr int kReplyRoom = 2048;
// Requests in flight: at least this many, whatever the buffer, and at most so
// many, which a 16-bit sequence number tells apart with room to spare.
constexpr int kLeastInFlight = 64;
constexpr int kMostInFlight = 4096;
// How long a wait may run before it looks at the cancel mark.
constexpr int kSliceMs = 100;

// As many requests in flight as the socket can hold the replies of: a reply
// that finds the buffer full is dropped without a word.
int inFlightFor(int fd)
{
    int size = kMostInFlight * kReplyRoom;
    // The system keeps it to net.core.rmem_max; what it gave is read back.
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    socklen_t length = sizeof size;
    if (::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0)
        size = 0;
    return std::clamp(size / kReplyRoom, kLeastInFlight, kMostInFlight);
}

} // namespace

std::vector<EchoAnswer> icmpEcho(const std::vector<std::uint32_t>& addresses, int timeoutMs,
                                 Clock::time_point end, const std::atomic<bool>& cancel)
{
    std::vector<EchoAnswer> answers(addresses.size(), EchoAnswer::Silent);
    if (addresses.empty())
        return answers;
    // A ping socket: the kernel sets the identifier and the checksum, and
    // hands back only the replies to this socket.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd < 0) {
        answers.assign(addresses.size(), EchoAnswer::Unavailable);
        return answers;
    }
    const size_t most = size_t(inFlightFor(fd));
    // The request each sequence number is in flight for, or -1: the number
    // finds the request again, whatever answers it.
    constexpr size_t kSequences = 65536;
    std::vector<std::int64_t> requestOf(kSequences, -1);
    // Requests in flight in the order they went, which is the order their
    // time ends; one answered sooner is passed over when it comes up.
    struct Sent
    {
        size_t request;
        std::uint16_t sequence;
        Clock::time_point end;
    };
    std::deque<Sent> sent;
    size_t inFlight = 0;
    size_t next = 0;
    std::uint16_t sequence = 0;

    const auto readReplies = [&] {
        alignas(icmphdr) unsigned char reply[512];
        for (int errors = 0; errors < 16;) {
            sockaddr_in from{};
            socklen_t fromSize = sizeof from;
            const ssize_t size = ::recvfrom(fd, reply, sizeof reply, 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (size < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                // An error a machine sent back is reported once; read on.
                if (errno != EINTR)
                    ++errors;
                continue;
            }
            if (size_t(size) < sizeof(icmphdr))
                continue;
            const auto* header = reinterpret_cast<const icmphdr*>(reply);
            const std::uint16_t number = ntohs(header->un.echo.sequence);
            const std::int64_t request = requestOf[number];
            if (header->type != ICMP_ECHOREPLY || request < 0 ||
                ntohl(from.sin_addr.s_addr) != addresses[size_t(request)])
                continue;
            answers[size_t(request)] = EchoAnswer::Answered;
            requestOf[number] = -1;
            --inFlight;
        }
    };

    while (!cancel.load(std::memory_order_relaxed)) {
        const Clock::time_point now = Clock::now();
        if (now >= end)
            break;
        // Full: as many in flight as the socket holds replies of, or the next
        // sequence number still in flight; blocked: the system has no room
        // for the request now.
        bool full = false;
        bool blocked = false;
        while (next < addresses.size() && !full && !blocked) {
            if (inFlight >= most || requestOf[sequence] >= 0) {
                full = true;
                break;
            }
            icmphdr request{};
            request.type = ICMP_ECHO;
            request.un.echo.sequence = htons(sequence);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(addresses[next]);
            if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to) >= 0) {
                requestOf[sequence] = std::int64_t(next);
                sent.push_back({next, sequence, now + std::chrono::milliseconds(timeoutMs)});
                ++inFlight;
                ++sequence;
                ++next;
            } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ||
                       errno == ENOMEM || errno == EINTR) {
                blocked = true; // the same request again in a moment
            } else {
                // EPERM, EACCES: refused by a rule, or a broadcast address;
                // anything else (no route) leaves it silent.
                if (errno == EPERM || errno == EACCES)
                    answers[next] = EchoAnswer::Unavailable;
                ++next;
            }
        }
        readReplies();
        while (!sent.empty() &&
               (requestOf[sent.front().sequence] != std::int64_t(sent.front().request) ||
                sent.front().end <= now)) {
            if (requestOf[sent.front().sequence] == std::int64_t(sent.front().request)) {
                requestOf[sent.front().sequence] = -1;
                --inFlight;
            }
            sent.pop_front();
        }
        if (inFlight == 0 && next >= addresses.size())
            break;
        // Room again after the replies read: send on at once.
        if (!blocked && next < addresses.size() && inFlight < most && requestOf[sequence] < 0)
            continue;
        Clock::time_point until = blocked        ? now + std::chrono::milliseconds(1)
                                  : sent.empty() ? now + std::chrono::milliseconds(kSliceMs)
                                                 : sent.front().end;
        until = std::min(until, end);
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, int(std::clamp<long long>(left, 0, kSliceMs)));
    }
    ::close(fd);
    return answers;
}
