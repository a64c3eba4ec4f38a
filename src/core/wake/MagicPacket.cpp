/*
 * Writes a packet as bytes and reads one back. Reading checks the size, then the sync bytes, then
 * that the other fifteen MAC copies equal the first, and gives nullopt at the first mismatch.
 */
#include "MagicPacket.h"

#include <algorithm>
#include <cstring>

QByteArray MagicPacket::bytes() const
{
    // One allocation: a walk builds a packet per machine.
    QByteArray packet(kSize + password.size(), Qt::Uninitialized);
    char* out = packet.data();
    std::memset(out, 0xFF, 6);
    // Row 0 is the sync, so rows 1 to 16 fill bytes 6 to 101.
    for (int row = 1; row <= 16; ++row)
        std::memcpy(out + 6 * row, mac.data(), mac.size());
    std::copy(password.cbegin(), password.cend(), out + kSize);
    return packet;
}

std::optional<MagicPacket> MagicPacket::fromDatagram(QByteArrayView datagram)
{
    // Negative for a datagram under 102 bytes, which the next test also rejects, so the slices
    // below stay in range.
    const qsizetype passwordSize = datagram.size() - kSize;
    if (passwordSize != 0 && passwordSize != 4 && passwordSize != 6)
        return std::nullopt;
    const QByteArrayView sync = datagram.first(6);
    if (!std::all_of(sync.begin(), sync.end(), [](char c) { return quint8(c) == 0xFF; }))
        return std::nullopt;
    const QByteArrayView mac = datagram.sliced(6, 6);
    for (int copy = 1; copy < 16; ++copy) {
        if (datagram.sliced(6 + copy * 6, 6) != mac)
            return std::nullopt;
    }
    MagicPacket packet;
    std::copy(mac.begin(), mac.end(), packet.mac.begin());
    packet.password = datagram.sliced(kSize).toByteArray();
    return packet;
}
