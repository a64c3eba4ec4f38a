#include "NeighbourTable.h"

#include <QNetworkInterface>
#include <QSet>

#include <algorithm>

namespace {

// The directed broadcast address of every IPv4 network of this machine's
// interfaces, from its address and prefix (a /31 or /32 has none).
QSet<std::uint32_t> subnetBroadcasts()
{
    QSet<std::uint32_t> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& adapter : interfaces) {
        for (const QNetworkAddressEntry& entry : adapter.addressEntries()) {
            const int prefix = entry.prefixLength();
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || prefix < 0 || prefix > 30)
                continue;
            const std::uint32_t host = prefix == 0 ? 0xFFFFFFFFu : (1u << (32 - prefix)) - 1;
            addresses.insert(entry.ip().toIPv4Address() | host);
        }
    }
    return addresses;
}

} // namespace

std::optional<Neighbour> NeighbourTable::neighbourOf(const unsigned char* mac, int macLength,
                                                     const unsigned char* ipv4)
{
    if (macLength != 6)
        return std::nullopt;
    // The group bit covers broadcast too.
    const bool group = (mac[0] & 0x01) != 0;
    const bool zero = std::all_of(mac, mac + 6, [](unsigned char b) { return b == 0; });
    if (group || zero)
        return std::nullopt;
    // 0.0.0.0, a multicast group (224.0.0.0/4) and the limited broadcast:
    // whatever the table says of them, no machine answers as them.
    const bool anyAddress = std::all_of(ipv4, ipv4 + 4, [](unsigned char b) { return b == 0; });
    const bool multicast = (ipv4[0] & 0xF0) == 0xE0;
    const bool limitedBroadcast =
        std::all_of(ipv4, ipv4 + 4, [](unsigned char b) { return b == 0xFF; });
    if (anyAddress || multicast || limitedBroadcast)
        return std::nullopt;
    Neighbour neighbour;
    neighbour.mac = QByteArray(reinterpret_cast<const char*>(mac), 6).toHex().toUpper();
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            neighbour.ip += '.';
        neighbour.ip += QByteArray::number(ipv4[i]);
        neighbour.address = (neighbour.address << 8) | ipv4[i];
    }
    return neighbour;
}

std::vector<Neighbour> NeighbourTable::read()
{
    // The system's own order is that of its hash table: of no use to a reader.
    std::vector<Neighbour> neighbours = readSystemTable();
    // A network's broadcast address may have an entry of its own (one made by
    // hand, a router's proxy): it names every machine there, not one.
    const QSet<std::uint32_t> broadcasts = subnetBroadcasts();
    std::erase_if(neighbours, [&broadcasts](const Neighbour& neighbour) {
        return broadcasts.contains(neighbour.address);
    });
    std::stable_sort(neighbours.begin(), neighbours.end(),
                     [](const Neighbour& a, const Neighbour& b) { return a.address < b.address; });
    return neighbours;
}
