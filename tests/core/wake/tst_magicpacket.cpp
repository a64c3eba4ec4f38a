// What the listener takes for a magic packet: the sync bytes, sixteen equal
// copies and a password of 4 or 6 bytes, and nothing else.
#include "core/wake/MagicPacket.h"

#include <QTest>

namespace {

// Takes the MAC as 6 raw bytes, which gives 6 + 16 * 6 = 102 bytes. The length is not checked
// here.
QByteArray packetOf(const QByteArray& mac)
{
    QByteArray packet(6, char(0xFF));
    for (int i = 0; i < 16; ++i)
        packet += mac;
    return packet;
}

const QByteArray kMac = QByteArray::fromHex("00E04C0A1B2C");

} // namespace

class TestMagicPacket : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromDatagram_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("magic");
        QTest::addColumn<QByteArray>("password");
        QByteArray wrongSync = packetOf(kMac);
        wrongSync[5] = char(0xFE);
        QByteArray wrongCopy = packetOf(kMac);
        // The sixteenth copy starts at 6 + 15 * 6 = 96, so 101 is its last byte. It changes from
        // 0x2C to 0x2D while the fifteen copies before it still agree.
        wrongCopy[101] = 0x2D;
        QTest::newRow("plain") << packetOf(kMac) << true << QByteArray();
        QTest::newRow("4-byte password")
            << packetOf(kMac) + "\x01\x02\x03\x04" << true << QByteArray("\x01\x02\x03\x04");
        // Six zero bytes are still a password and must not be reported as none.
        QTest::newRow("6-byte password")
            << packetOf(kMac) + QByteArray(6, '\0') << true << QByteArray(6, '\0');
        // All 102 bytes are 0xFF, so the sync part has to end after six bytes by count, not at the
        // first other byte.
        QTest::newRow("a MAC of sync bytes")
            << packetOf(QByteArray(6, char(0xFF))) << true << QByteArray();
        // 107 bytes lie between the two accepted lengths with a password, 106 and 108.
        QTest::newRow("5 bytes after") << packetOf(kMac) + "12345" << false << QByteArray();
        QTest::newRow("one byte short") << packetOf(kMac).chopped(1) << false << QByteArray();
        QTest::newRow("wrong sync byte") << wrongSync << false << QByteArray();
        QTest::newRow("last copy differs") << wrongCopy << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }

    void fromDatagram()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, magic);
        QFETCH(QByteArray, password);
        const std::optional<MagicPacket> packet = MagicPacket::fromDatagram(datagram);
        QCOMPARE(packet.has_value(), magic);
        // The refused rows end here, since an empty optional has no fields to compare.
        if (!packet)
            return;
        QCOMPARE(packet->password, password);
        // The expected text comes from the first copy, bytes 6 to 11: upper-case hex without
        // separators, such as 00E04C0A1B2C.
        QCOMPARE(packet->macText(), datagram.sliced(6, 6).toHex().toUpper());
    }
};

QTEST_GUILESS_MAIN(TestMagicPacket)
#include "tst_magicpacket.moc"
