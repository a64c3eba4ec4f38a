#pragma once

#include "core/machines/MacText.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// A Wake-on-LAN magic packet: six bytes 0xFF, the MAC sixteen times, and
// optionally a 4- or 6-byte SecureOn password. A wake builds it; the
// listener reads datagrams back as one, and anything else is not one.
struct MagicPacket
{
    MacBytes mac{};
    QByteArray password;

    // The packet without a password.
    static constexpr int kSize = 102;

    // The packet's bytes, the password after them.
    QByteArray bytes() const;
    static std::optional<MagicPacket> fromDatagram(QByteArrayView datagram);

    // "0123456789AB": the form the list and the command line use.
    QByteArray macText() const { return macTextOf(mac); }
};

inline constexpr int kMagicPacketSize = MagicPacket::kSize;

// The packet of a MAC, without a password.
inline QByteArray buildMagicPacket(const MacBytes& mac)
{
    return MagicPacket{mac, {}}.bytes();
}
