#include "KnockSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Beyond this a knock gains little: the answers it waits for come from a
// network, not from the descriptors.
constexpr int kMostAttempts = 1024;

bool isLackOfRoom(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

} // namespace

KnockSockets::KnockSockets() = default;

KnockSockets::~KnockSockets()
{
    for (const std::intptr_t fd : m_handles) {
        if (fd >= 0)
            ::close(int(fd));
    }
}

int KnockSockets::room()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostAttempts;
    // Half of them: the window, its files and a round of echo requests keep
    // the other half.
    return int(std::clamp<rlim_t>(limit.rlim_cur / 2, 1, kMostAttempts));
}

KnockSockets::Outcome KnockSockets::start(std::uint32_t address, quint16 port, int* slot)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return isLackOfRoom(errno) ? Outcome::NoRoom : Outcome::Silent;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    int result;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        *slot = keep(fd);
        return Outcome::Pending;
    }
    ::close(fd);
    if (error == 0 || error == ECONNREFUSED)
        return Outcome::Answered;
    // EAGAIN: no local port left for one more connection.
    return isLackOfRoom(error) || error == EAGAIN || error == EADDRNOTAVAIL ? Outcome::NoRoom
                                                                            : Outcome::Silent;
}

void KnockSockets::close(int slot)
{
    std::intptr_t& fd = m_handles[size_t(slot)];
    if (fd < 0)
        return;
    ::close(int(fd));
    fd = -1;
    m_free.push_back(slot);
}

void KnockSockets::wait(int timeoutMs, const std::function<void(int slot, bool answered)>& ended)
{
    // A free slot's descriptor is -1, which poll passes over.
    std::vector<pollfd> polls(m_handles.size());
    for (size_t i = 0; i < m_handles.size(); ++i)
        polls[i] = pollfd{int(m_handles[i]), POLLOUT, 0};
    if (::poll(polls.data(), nfds_t(polls.size()), timeoutMs) <= 0)
        return;
    for (size_t i = 0; i < polls.size(); ++i) {
        // A slot that an earlier report's handler closed is passed over.
        if (polls[i].fd < 0 || polls[i].revents == 0 || m_handles[i] != polls[i].fd)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
            error = errno;
        close(int(i));
        ended(int(i), error == 0 || error == ECONNREFUSED);
    }
}
