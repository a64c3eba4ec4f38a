// select() takes as many sockets as FD_SETSIZE says, given before winsock2.h.
#define FD_SETSIZE 1024

#include "KnockSockets.h"

#include <winsock2.h>

#include <unordered_map>

namespace {

// Windows has no descriptor limit to share; this is the most one fd_set holds.
constexpr int kMostAttempts = 512;
static_assert(kMostAttempts <= FD_SETSIZE);

bool isLackOfRoom(int error)
{
    return error == WSAEMFILE || error == WSAENOBUFS;
}

} // namespace

KnockSockets::KnockSockets()
{
    // Counted by the system: Qt's own start-up of the sockets stays as it is.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

KnockSockets::~KnockSockets()
{
    for (const std::intptr_t handle : m_handles) {
        if (handle != -1)
            closesocket(SOCKET(handle));
    }
    WSACleanup();
}

int KnockSockets::room()
{
    return kMostAttempts;
}

KnockSockets::Outcome KnockSockets::start(std::uint32_t address, quint16 port, int* slot)
{
    if (openCount() >= kMostAttempts)
        return Outcome::NoRoom;
    const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (socket == INVALID_SOCKET)
        return isLackOfRoom(WSAGetLastError()) ? Outcome::NoRoom : Outcome::Silent;
    u_long nonBlocking = 1;
    ioctlsocket(socket, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    const int error = ::connect(socket, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
                          ? 0
                          : WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
        *slot = keep(std::intptr_t(socket));
        return Outcome::Pending;
    }
    closesocket(socket);
    if (error == 0 || error == WSAECONNREFUSED)
        return Outcome::Answered;
    return isLackOfRoom(error) ? Outcome::NoRoom : Outcome::Silent;
}

void KnockSockets::close(int slot)
{
    std::intptr_t& handle = m_handles[size_t(slot)];
    if (handle == -1)
        return;
    closesocket(SOCKET(handle));
    handle = -1;
    m_free.push_back(slot);
}

void KnockSockets::wait(int timeoutMs, const std::function<void(int slot, bool answered)>& ended)
{
    // A connection is written to once made; a refused one is an exception.
    fd_set made;
    fd_set failed;
    FD_ZERO(&made);
    FD_ZERO(&failed);
    std::unordered_map<SOCKET, int> slots;
    for (size_t i = 0; i < m_handles.size(); ++i) {
        if (m_handles[i] == -1)
            continue;
        const SOCKET socket = SOCKET(m_handles[i]);
        FD_SET(socket, &made);
        FD_SET(socket, &failed);
        slots.emplace(socket, int(i));
    }
    if (slots.empty()) {
        Sleep(DWORD(timeoutMs));
        return;
    }
    timeval time{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (select(0, nullptr, &made, &failed, &time) <= 0)
        return;
    // The sets now hold only the sockets that are ready: read them as lists
    // rather than asking each socket, which would cost the square.
    const auto report = [&](const fd_set& set, bool connected) {
        for (u_int i = 0; i < set.fd_count; ++i) {
            const auto found = slots.find(set.fd_array[i]);
            if (found == slots.end() || m_handles[size_t(found->second)] == -1)
                continue;
            bool answered = connected;
            if (!connected) {
                int error = 0;
                int size = sizeof error;
                getsockopt(set.fd_array[i], SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                           &size);
                answered = error == WSAECONNREFUSED;
            }
            close(found->second);
            ended(found->second, answered);
        }
    };
    report(made, true);
    report(failed, false);
}
