#pragma once

#include "core/wake/MacText.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// A datagram read as a magic packet: six bytes 0xFF, the MAC sixteen times,
// and optionally a 4- or 6-byte password. Anything else is not one.
struct ReceivedPacket
{
    MacBytes mac{};
    QByteArray password;

    static std::optional<ReceivedPacket> fromDatagram(QByteArrayView datagram);

    // "0123456789AB": the form the list and the command line use.
    QByteArray macText() const;
};
