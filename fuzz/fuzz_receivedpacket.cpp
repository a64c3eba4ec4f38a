// MagicPacket::fromDatagram, the listener's reader, on arbitrary bytes.
//
// A datagram it takes must be exactly the packet a wake sends for that MAC
// and password (buildMagicPacket and the password after it), and one it
// refuses must be no such packet. The input's front, made into a packet the
// way a wake makes it, must read as its MAC and password; changed in one byte
// of its first 102 it must be refused, and in its password read as the new one.
#include "core/machines/MacText.h"
#include "core/wake/MagicPacket.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& datagram)
{
    std::fprintf(stderr, "fuzz_receivedpacket: %s\n  datagram (%lld bytes): %s\n", what,
                 static_cast<long long>(datagram.size()), datagram.toHex(' ').constData());
    std::abort();
}

MacBytes macAt(const QByteArray& bytes, qsizetype at)
{
    MacBytes mac{};
    for (size_t i = 0; i < mac.size(); ++i) {
        mac[i] = std::uint8_t(bytes[at + qsizetype(i)]);
    }
    return mac;
}

constexpr std::array<qsizetype, 3> kPasswordSizes{0, 4, 6};

bool isPasswordSize(qsizetype size)
{
    return size == 0 || size == 4 || size == 6;
}

void checkRead(const QByteArray& datagram)
{
    const std::optional<MagicPacket> packet = MagicPacket::fromDatagram(datagram);
    if (packet) {
        if (buildMagicPacket(packet->mac) + packet->password != datagram) {
            fail("a datagram taken for a packet it is not", datagram);
        }
        if (!isPasswordSize(packet->password.size())) {
            fail("a password of another size", datagram);
        }
        const QByteArray text = packet->macText();
        if (text.size() != 12 || text != text.toUpper() ||
            QByteArray::fromHex(text) != datagram.sliced(6, 6)) {
            fail("a MAC text that is not the packet's MAC", datagram);
        }
        return;
    }
    // Refused: then no MAC and password make it.
    if (datagram.size() >= kMagicPacketSize && isPasswordSize(datagram.size() - kMagicPacketSize) &&
        buildMagicPacket(macAt(datagram, 6)) + datagram.sliced(kMagicPacketSize) == datagram) {
        fail("a magic packet refused", datagram);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkRead(bytes);

    // A packet as a wake builds it: the MAC from the first six bytes, a
    // password of the size the seventh picks from the bytes after.
    QByteArray front = bytes.first(std::min<qsizetype>(bytes.size(), 16));
    front.resize(16, '\0');
    const MacBytes mac = macAt(front, 0);
    const QByteArray password = front.sliced(7, kPasswordSizes[std::uint8_t(front[6]) % 3]);
    const QByteArray packet = buildMagicPacket(mac) + password;
    const std::optional<MagicPacket> read = MagicPacket::fromDatagram(packet);
    if (!read || read->mac != mac || read->password != password) {
        fail("a built packet does not read as its MAC and password", packet);
    }

    // One byte changed, at a place and to a value the input's next bytes give.
    QByteArray changed = packet;
    const qsizetype at = std::uint8_t(front[13]) % packet.size();
    changed[at] = char(changed[at] ^ (front[14] | 1));
    const std::optional<MagicPacket> again = MagicPacket::fromDatagram(changed);
    if (at < kMagicPacketSize
            ? again.has_value()
            : !again || again->mac != mac || again->password != changed.sliced(kMagicPacketSize)) {
        fail("a packet changed in one byte reads otherwise", changed);
    }
    checkRead(changed);
    return 0;
}
