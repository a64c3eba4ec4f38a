// The kernel's IPv4 neighbour table, dumped over rtnetlink.
#include "NeighbourTable.h"

#include "core/i18n/LocalMessage.h"

#include <QString>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(int error)
{
    throw std::runtime_error(
        localMessage("NeighbourTable",
                     QT_TRANSLATE_NOOP("NeighbourTable", "Unable to read the neighbour table: %1"),
                     {QByteArray(std::strerror(error))}));
}

class Socket
{
public:
    Socket() : m_fd(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE))
    {
        if (m_fd < 0)
            fail(errno);
    }
    ~Socket() { ::close(m_fd); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

constexpr size_t align(size_t size)
{
    return (size + NLMSG_ALIGNTO - 1) & ~size_t(NLMSG_ALIGNTO - 1);
}

// Entries the kernel is still resolving, or gave up on, have no address to
// trust; NOARP ones never had one.
bool isComplete(std::uint16_t state)
{
    return state != NUD_NONE && (state & (NUD_INCOMPLETE | NUD_FAILED | NUD_NOARP)) == 0;
}

void readEntry(const char* data, size_t length, std::vector<Neighbour>& out)
{
    ndmsg message;
    if (length < sizeof message)
        return;
    std::memcpy(&message, data, sizeof message);
    if (message.ndm_family != AF_INET || !isComplete(message.ndm_state))
        return;
    const unsigned char* ip = nullptr;
    const unsigned char* mac = nullptr;
    int macLength = 0;
    size_t at = align(sizeof message);
    while (at + sizeof(rtattr) <= length) {
        rtattr attribute;
        std::memcpy(&attribute, data + at, sizeof attribute);
        if (attribute.rta_len < sizeof attribute || at + attribute.rta_len > length)
            break;
        const auto* value =
            reinterpret_cast<const unsigned char*>(data + at + align(sizeof attribute));
        const size_t valueLength = attribute.rta_len - align(sizeof attribute);
        if (attribute.rta_type == NDA_DST && valueLength == 4)
            ip = value;
        else if (attribute.rta_type == NDA_LLADDR) {
            mac = value;
            macLength = int(valueLength);
        }
        at += align(attribute.rta_len);
    }
    if (!ip || !mac)
        return;
    if (const std::optional<Neighbour> neighbour = NeighbourTable::neighbourOf(mac, macLength, ip))
        out.push_back(*neighbour);
}

} // namespace

bool NeighbourTable::readDumpMessages(const char* data, size_t size,
                                      std::vector<Neighbour>& neighbours)
{
    size_t at = 0;
    while (at + sizeof(nlmsghdr) <= size) {
        nlmsghdr header;
        std::memcpy(&header, data + at, sizeof header);
        if (header.nlmsg_len < sizeof header || at + header.nlmsg_len > size)
            fail(EPROTO);
        const char* body = data + at + align(sizeof header);
        const size_t bodyLength = header.nlmsg_len - align(sizeof header);
        if (header.nlmsg_type == NLMSG_DONE)
            return true;
        if (header.nlmsg_type == NLMSG_ERROR) {
            nlmsgerr error;
            if (bodyLength < sizeof error)
                fail(EPROTO);
            std::memcpy(&error, body, sizeof error);
            // The kernel's error is a negated errno; anything else (an
            // acknowledgement, INT_MIN, which has no negation) is none.
            fail(error.error < 0 && error.error != INT_MIN ? -error.error : EPROTO);
        }
        if (header.nlmsg_type == RTM_NEWNEIGH)
            readEntry(body, bodyLength, neighbours);
        at += align(header.nlmsg_len);
    }
    return false;
}

std::vector<Neighbour> NeighbourTable::readSystemTable()
{
    const Socket socket;
    struct
    {
        nlmsghdr header;
        ndmsg message;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.message.ndm_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &request, request.header.nlmsg_len, 0,
                 reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        fail(errno);

    std::vector<Neighbour> neighbours;
    std::array<char, 65536> buffer;
    for (;;) {
        // MSG_TRUNC: the datagram's whole size, so that a cut one is an error.
        const ssize_t received = ::recv(socket.fd(), buffer.data(), buffer.size(), MSG_TRUNC);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (size_t(received) > buffer.size())
            fail(EMSGSIZE);
        if (readDumpMessages(buffer.data(), size_t(received), neighbours))
            return neighbours;
        if (received == 0)
            fail(EPROTO);
    }
}
