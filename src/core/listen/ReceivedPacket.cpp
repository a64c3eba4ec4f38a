/*
 * Accepts a datagram by its exact shape alone and copies the MAC and password out, so the result
 * outlives the datagram.
 */
#include "ReceivedPacket.h"

#include <algorithm>

std::optional<ReceivedPacket> ReceivedPacket::fromDatagram(QByteArrayView datagram)
{
    // Negative for a short datagram, so the test below also keeps the slices in bounds. 106 bytes
    // leave a 4-byte password after the 102 of the packet.
    const qsizetype passwordSize = datagram.size() - kMagicPacketSize;
    if (passwordSize != 0 && passwordSize != 4 && passwordSize != 6)
        return std::nullopt;
    const QByteArrayView sync = datagram.first(6);
    if (!std::all_of(sync.begin(), sync.end(), [](char c) { return quint8(c) == 0xFF; }))
        return std::nullopt;
    const QByteArrayView mac = datagram.sliced(6, 6);
    // The last copy starts at 6 + 15 * 6 = 96.
    for (int copy = 1; copy < 16; ++copy) {
        if (datagram.sliced(6 + copy * 6, 6) != mac)
            return std::nullopt;
    }
    ReceivedPacket packet;
    std::copy(mac.begin(), mac.end(), packet.mac.begin());
    packet.password = datagram.sliced(kMagicPacketSize).toByteArray();
    return packet;
}

QByteArray ReceivedPacket::macText() const
{
    return QByteArray(reinterpret_cast<const char*>(mac.data()), qsizetype(mac.size()))
        .toHex()
        .toUpper();
}
