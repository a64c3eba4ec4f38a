/*
 * Makes the veth pair from a Windows program under Wine, by having Wine start the Linux ip tool,
 * and collects datagrams through Winsock. As the tool's own result does not come back, each change
 * is paired with a check of what Wine's adapter list or neighbour table shows, and the next step
 * waits for it. setUp() has to succeed with a non-zero port before take() is called, since that is
 * what leaves a bound socket. The destructor closes the socket, then deletes the pair and waits
 * for that too.
 */
#include "VethBroadcast.h"

#include "LoopbackNamespace.h"

#include <QDeadlineTimer>
#include <QNetworkInterface>
#include <QProcess>
#include <QThread>

#include <functional>

// In this order, which the formatter must not sort: the IP helper's headers
// need Winsock 2's types.
// clang-format off
#include <winsock2.h>
#include <mswsock.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

namespace {

// Wine runs a Unix program for start /unix, without waiting for it: its
// effect is awaited as Wine's own adapter list shows it.
bool ip(const QByteArray& words, const std::function<bool()>& done, QString* reason)
{
    // The first wait, up to 10 s, covers only start.exe; the second, up to 10 s more, polls done()
    // every 50 ms. An ip command that fails therefore shows up as the second wait running out, not
    // as an exit code. done() must be false before the command takes effect, or the wait ends at
    // once and proves nothing.
    QStringList arguments{QStringLiteral("/unix"), QStringLiteral("/sbin/ip")};
    arguments += QString::fromLatin1(words).split(QLatin1Char(' '));
    QProcess process;
    process.start(QStringLiteral("start.exe"), arguments);
    if (!process.waitForFinished(10000)) {
        *reason = QStringLiteral("start /unix /sbin/ip %1: %2")
                      .arg(QString::fromLatin1(words), process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!done()) {
        if (deadline.hasExpired()) {
            *reason = QStringLiteral("ip %1: Wine never showed its effect")
                          .arg(QString::fromLatin1(words));
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

// Wine names an adapter after the Linux interface; Qt keeps that name as the
// human-readable one.
QNetworkInterface adapterNamed(const char* name)
{
    // Read anew on each call, so that a caller polling through ip() sees adapters come, change and
    // go. Without a match the result is an invalid interface, which has no flags and no addresses.
    const QList<QNetworkInterface> adapters = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : adapters) {
        if (adapter.humanReadableName() == QLatin1String(name))
            return adapter;
    }
    return QNetworkInterface();
}

bool isUp(const char* name)
{
    const QNetworkInterface adapter = adapterNamed(name);
    return adapter.isValid() && (adapter.flags() & QNetworkInterface::IsUp);
}

bool hasAddress(const char* name)
{
    // An adapter not listed yet has no entries, so the answer is false and the wait goes on.
    const QNetworkInterface adapter = adapterNamed(name);
    for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
        if (entry.ip() == QHostAddress(QStringLiteral("10.250.0.1")))
            return true;
    }
    return false;
}

// Whether the IP helper's neighbour table, as the program reads it, holds the address.
bool isNeighbour(const QByteArray& address)
{
    IN_ADDR wanted{};
    // An address that is not dotted IPv4 is never found, so addNeighbour() with one fails when its
    // wait runs out.
    if (inet_pton(AF_INET, address.constData(), &wanted) != 1)
        return false;
    MIB_IPNET_TABLE2* table = nullptr;
    if (GetIpNetTable2(AF_INET, &table) != NO_ERROR)
        return false;
    bool found = false;
    // Both sides are in network byte order and compare as they are. Only the IP address counts:
    // the entry's MAC, interface and state are not looked at.
    for (ULONG i = 0; i < table->NumEntries && !found; ++i)
        found = table->Table[i].Address.Ipv4.sin_addr.s_addr == wanted.s_addr;
    FreeMibTable(table);
    return found;
}

// WSARecvMsg is reached through a pointer that the socket's provider hands out, not by linking to
// it. Null means the provider does not offer it.
LPFN_WSARECVMSG recvMsgOf(SOCKET s)
{
    GUID guid = WSAID_WSARECVMSG;
    LPFN_WSARECVMSG function = nullptr;
    DWORD size = 0;
    if (WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &function,
                 sizeof function, &size, nullptr, nullptr) != 0)
        return nullptr;
    return function;
}

} // namespace

bool VethBroadcast::setUp(quint16 port, QString* reason)
{
    // Never outside a namespace of the test's own.
    if (!InLoopbackNamespace()) {
        *reason = QStringLiteral("not in a network namespace of the test's own");
        return false;
    }
    const auto exists = [] { return adapterNamed("v0").isValid(); };
    if (!ip("link add v0 type veth peer name v1", exists, reason))
        return false;
    m_made = true;
    // The order matters: each command runs only once the one before it is visible to this process,
    // and the first failure leaves its reason.
    if (!ip(
            "addr add 10.250.0.1/24 broadcast 10.250.0.255 dev v0", [] { return hasAddress("v0"); },
            reason) ||
        !ip(
            "link set v0 up", [] { return isUp("v0"); }, reason) ||
        !ip(
            "link set v1 up", [] { return isUp("v1"); }, reason))
        return false;
    if (port == 0)
        return true;

    WSADATA data;
    // Winsock has to be started in the process before socket() can succeed.
    WSAStartup(MAKEWORD(2, 2), &data);
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const DWORD on = 1;
    u_long nonBlocking = 1;
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    // The receive function is looked up here as well, so that a provider without it fails the
    // set-up with a reason and take() can count on having it. The non-blocking mode is what lets
    // take() return once the queue is empty.
    if (s == INVALID_SOCKET ||
        setsockopt(s, IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
        bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        ioctlsocket(s, FIONBIO, &nonBlocking) != 0 || !recvMsgOf(s)) {
        *reason = QStringLiteral("receiver: error %1").arg(WSAGetLastError());
        // After the reason is made: closesocket() may itself change what WSAGetLastError()
        // returns.
        if (s != INVALID_SOCKET)
            closesocket(s);
        return false;
    }
    // Kept only when every step passed; until then the member stays -1 and the destructor closes
    // nothing.
    m_socket = static_cast<int>(s);
    return true;
}

bool VethBroadcast::addNeighbour(const QByteArray& address, const QByteArray& mac, QString* reason)
{
    return ip(
        "neigh add " + address + " lladdr " + mac + " dev v0 nud permanent",
        [&address] { return isNeighbour(address); }, reason);
}

VethBroadcast::~VethBroadcast()
{
    if (m_socket >= 0)
        closesocket(static_cast<SOCKET>(m_socket));
    QString ignored;
    // Gone before the next run of the test in this namespace.
    if (m_made) {
        // Deleting one end of a veth pair removes its peer, so v1 needs no command of its own.
        ip(
            "link del v0", [] { return !adapterNamed("v0").isValid(); }, &ignored);
    }
}

QList<VethBroadcast::Arrival> VethBroadcast::take()
{
    QList<Arrival> arrivals;
    const SOCKET s = static_cast<SOCKET>(m_socket);
    const LPFN_WSARECVMSG recvMsg = recvMsgOf(s);
    for (;;) {
        char bytes[2048];
        char control[256];
        WSABUF part{sizeof bytes, bytes};
        WSAMSG message{};
        message.lpBuffers = &part;
        message.dwBufferCount = 1;
        message.Control = WSABUF{sizeof control, control};
        DWORD size = 0;
        // An empty queue fails with WSAEWOULDBLOCK, the usual way out of the loop; another error
        // ends it too, and what was collected before is still returned.
        if (recvMsg(s, &message, &size, nullptr, nullptr) != 0)
            return arrivals;
        Arrival arrival{QByteArray(bytes, int(size)), QByteArray()};
        for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&message); c; c = WSA_CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                const auto* info = reinterpret_cast<const IN_PKTINFO*>(WSA_CMSG_DATA(c));
                char text[INET_ADDRSTRLEN] = {};
                inet_ntop(AF_INET, &info->ipi_addr, text, sizeof text);
                arrival.destination = text;
            }
        }
        arrivals.append(arrival);
    }
}
