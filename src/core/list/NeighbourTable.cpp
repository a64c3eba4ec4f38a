#include "NeighbourTable.h"

#include <algorithm>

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
    std::stable_sort(neighbours.begin(), neighbours.end(),
                     [](const Neighbour& a, const Neighbour& b) { return a.address < b.address; });
    return neighbours;
}
