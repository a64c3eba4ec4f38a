/*
 * Checks parseInetAddr on the numeric IPv4 spellings inet_addr knows: one to four parts, each
 * decimal, octal or hex, the last filling the bytes that remain. Each row gives a text, whether it
 * is accepted and the address with its first part in the top byte.
 */
#include "core/net/InetAddr.h"

#include <QTest>

class TestInetAddr : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
};

void TestInetAddr::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("address");

    const auto ok = [](const char* name, const char* text, quint32 address) {
        QTest::newRow(name) << QByteArray(text) << true << address;
    };
    // Takes a QByteArray where ok takes a C string, so that a row can hold a NUL byte.
    const auto bad = [](const char* name, const QByteArray& text) {
        QTest::newRow(name) << text << false << quint32(0);
    };

    ok("a.b.c.d", "127.0.0.1", 0x7f000001);
    ok("a.b", "127.1", 0x7f000001);
    ok("a.b.c", "127.0.1", 0x7f000001);
    // 127 * 16777216 + 1 = 2130706433.
    ok("a", "2130706433", 0x7f000001);
    ok("hex", "0x7f000001", 0x7f000001);
    ok("hex, upper X and digits", "0X7F.0xA.0Xb.0xFf", 0x7f0a0bff);
    ok("octal part", "017.0.0.1", 0x0f000001);
    ok("octal parts", "0177.0.0.01", 0x7f000001);
    // All ones is a real address, so failure needs its own column and cannot be read from the
    // value.
    ok("limited broadcast", "255.255.255.255", 0xffffffff);
    ok("subnet broadcast", "192.168.1.255", 0xc0a801ff);
    ok("largest a", "4294967295", 0xffffffff);
    ok("largest a, octal", "037777777777", 0xffffffff);
    // The last part has 24 bits here, up to 16777215; one more is refused below.
    ok("largest a.b", "1.16777215", 0x01ffffff);
    ok("largest a.b.c", "1.2.65535", 0x0102ffff);
    ok("zero", "0", 0);
    ok("zeros", "0.0.0.0", 0);
    // 10 in octal is 8, hence 0x08 in the top byte.
    ok("leading zeros stay octal", "000010.0.0.1", 0x08000001);

    bad("empty", QByteArray());
    bad("part above 255", "256.1.1.1");
    bad("last part above 255", "1.2.3.256");
    bad("a.b too large", "1.16777216");
    bad("a.b.c too large", "1.2.65536");
    bad("a too large", "4294967296");
    bad("hex too large", "0x100000000");
    bad("huge", "99999999999999999999999");
    bad("five parts", "1.2.3.4.5");
    bad("trailing blank", "1.2.3.4 ");
    bad("leading blank", " 1.2.3.4");
    // The length of 8 keeps the NUL; without it the text would be a valid address.
    bad("trailing NUL", QByteArray("1.2.3.4\0", 8));
    bad("trailing dot", "1.2.3.");
    bad("leading dot", ".1.2.3");
    bad("empty part", "1..2");
    bad("octal 8", "08.1.1.1");
    bad("octal 9", "1.2.3.09");
    bad("hex digit in decimal", "1.2.3.4a");
    bad("bad hex digit", "0x7g");
    bad("sign", "-1");
    bad("plus", "+1.2.3.4");
    bad("IPv6 loopback", "::1");
    bad("IPv6 mapped", "::ffff:127.0.0.1");
    bad("IPv6 with digits first", "1::2");
    bad("bracketed IPv6", "[::1]");
    bad("with port", "127.0.0.1:80");
    bad("host name", "localhost");
    bad("name with digits first", "1.2.3.example");
}

void TestInetAddr::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(quint32, address);

    const std::optional<std::uint32_t> parsed = parseInetAddr(text);
    QCOMPARE(parsed.has_value(), valid);
    // A refused text leaves the optional empty, and it must not be dereferenced then.
    if (valid)
        QCOMPARE(*parsed, address);
}

QTEST_APPLESS_MAIN(TestInetAddr)
#include "tst_inetaddr.moc"
