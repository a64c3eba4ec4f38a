#include "core/net/HostName.h"
#include "core/wake/WakeHost.h"
#include "core/wake/WakeTarget.h"

#include <QTest>

class TestWakeTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void port_data();
    void port();
    void password_data();
    void password();
    void hostText_data();
    void hostText();
};

void TestWakeTarget::port_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("port"); // -1: no port

    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("9") << QByteArray("9") << 9;
    QTest::newRow("leading zeros") << QByteArray("00009") << 9;
    QTest::newRow("more than five digits, with leading zeros") << QByteArray("000009") << 9;
    QTest::newRow("65535 after many zeros") << QByteArray(40, '0') + "65535" << 65535;
    QTest::newRow("zeros only") << QByteArray("000000") << -1;
    QTest::newRow("65536 after a zero") << QByteArray("065536") << -1;
    QTest::newRow("65535") << QByteArray("65535") << 65535;
    QTest::newRow("0") << QByteArray("0") << -1;
    QTest::newRow("65536") << QByteArray("65536") << -1;
    QTest::newRow("far too many digits") << QByteArray("4294967305") << -1;
    QTest::newRow("word") << QByteArray("nine") << -1;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("sign") << QByteArray("+9") << -1;
    QTest::newRow("hex") << QByteArray("0x9") << -1;
    QTest::newRow("trailing text") << QByteArray("9 ") << -1;
}

void TestWakeTarget::port()
{
    QFETCH(QByteArray, text);
    QFETCH(int, port);
    const std::optional<quint16> parsed = parseWakePort(text);
    // -1 lies outside quint16, so it cannot be mistaken for a parsed port.
    QCOMPARE(parsed ? int(*parsed) : -1, port);
}

void TestWakeTarget::password_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("bytes"); // hex; null: no password

    const QByteArray six("a1b2c3d4e5f6");
    QTest::newRow("12 digits") << QByteArray("A1B2C3D4E5F6") << six;
    QTest::newRow("lower case") << QByteArray("a1b2c3d4e5f6") << six;
    QTest::newRow("colons") << QByteArray("A1:B2:C3:D4:E5:F6") << six;
    QTest::newRow("hyphens") << QByteArray("A1-B2-C3-D4-E5-F6") << six;
    // The parts are decimal: 192, 168, 1, 10 become c0, a8, 01, 0a, four bytes instead of six.
    QTest::newRow("dotted quad") << QByteArray("192.168.1.10") << QByteArray("c0a8010a");
    QTest::newRow("dotted zeros") << QByteArray("0.0.0.0") << QByteArray("00000000");
    QTest::newRow("mixed separators") << QByteArray("A1:B2-C3:D4:E5:F6") << QByteArray();
    // Twelve digits and five colons, as in the valid row, so only their positions can get it
    // refused.
    QTest::newRow("separator out of place") << QByteArray("A1B:2C:3D:4E:5F:6") << QByteArray();
    QTest::newRow("11 digits") << QByteArray("A1B2C3D4E5F") << QByteArray();
    QTest::newRow("13 digits") << QByteArray("A1B2C3D4E5F60") << QByteArray();
    QTest::newRow("not hex") << QByteArray("G1B2C3D4E5F6") << QByteArray();
    QTest::newRow("quad part too big") << QByteArray("192.168.1.256") << QByteArray();
    QTest::newRow("three parts") << QByteArray("192.168.1") << QByteArray();
    QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << QByteArray();
    QTest::newRow("empty part") << QByteArray("1..3.4") << QByteArray();
    QTest::newRow("hex quad") << QByteArray("0x1.2.3.4") << QByteArray();
    QTest::newRow("empty") << QByteArray("") << QByteArray();
}

void TestWakeTarget::password()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> parsed = parseSecureOnPassword(text);
    // toHex() writes lower case without separators, so the expected bytes must be spelled that
    // way.
    QCOMPARE(parsed ? parsed->toHex() : QByteArray(), bytes);
}

void TestWakeTarget::hostText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("wake");    // a host a wake can send to
    QTest::addColumn<bool>("machine"); // a machine's own address

    QTest::newRow("dotted") << QByteArray("127.0.0.1") << true << true;
    QTest::newRow("inet_addr's short form") << QByteArray("127.1") << true << true;
    QTest::newRow("every interface") << QByteArray("*") << true << false;
    QTest::newRow("all zeros") << QByteArray("0.0.0.0") << false << false;
    QTest::newRow("zero, short") << QByteArray("0") << false << false;
    QTest::newRow("name") << QByteArray("alpha.lab") << true << true;
    QTest::newRow("fully qualified") << QByteArray("alpha.lab.") << true << true;
    QTest::newRow("underscore") << QByteArray("lab_pc") << true << true;
    // In the system's 8-bit encoding, as the settings file holds it, where it can.
    for (const QString& name : {QStringLiteral("實驗室.lab"), QStringLiteral("café.lab")}) {
        if (QString::fromLocal8Bit(name.toLocal8Bit()) == name)
            QTest::addRow("%s", qPrintable(name)) << name.toLocal8Bit() << true << true;
    }
    QTest::newRow("label of 63") << QByteArray(63, 'a') + ".lab" << true << true;
    QTest::newRow("253 bytes") << (QByteArray(63, 'a') + '.').repeated(3) + QByteArray(61, 'a')
                               << true << true;
    QTest::newRow("254 bytes") << (QByteArray(63, 'a') + '.').repeated(3) + QByteArray(62, 'a')
                               << false << false;
    QTest::newRow("label of 64") << QByteArray(64, 'a') + ".lab" << false << false;
    QTest::newRow("empty label") << QByteArray("a..lab") << false << false;
    QTest::newRow("blank") << QByteArray("lab pc") << false << false;
    QTest::newRow("tab") << QByteArray("lab\tpc") << false << false;
    QTest::newRow("exclamation mark") << QByteArray("lab!") << false << false;
    QTest::newRow("comma") << QByteArray("10.0.0.1,10.0.0.2") << false << false;
    QTest::newRow("hyphen first") << QByteArray("-lab") << false << false;
    QTest::newRow("nul") << QByteArray("lab\0pc", 6) << false << false;
    QTest::newRow("empty") << QByteArray("") << false << false;
}

void TestWakeTarget::hostText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, wake);
    QFETCH(bool, machine);
    QCOMPARE(WakeHost::isValid(text), wake);
    QCOMPARE(isHostText(text), machine);
}

QTEST_GUILESS_MAIN(TestWakeTarget)
#include "tst_waketarget.moc"
