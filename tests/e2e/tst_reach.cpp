// Each machine's own target, repeated rounds, "*" and /VERBOSE, through the
// real executable; datagrams caught on loopback addresses and ports of the
// test's own.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"
#include "VethBroadcast.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using Bytes = QList<QByteArray>;

namespace {

// Written in upper case because the /VERBOSE lines are compared with these bytes. Some tests pass
// the same addresses in lower case and still expect this form back.
const QByteArray kA = "001A2B3C4D5E";
const QByteArray kB = "00E0AB123456";
const QByteArray kC = "A0B1C2D3E4F5";
// The order matters: the walk of /WAKEUP goes through the entries as they stand here.
// badValueStops relies on it, as kA's packet leaves before kB's bad value is met.
const Bytes kThree{kA + "=Server", kB + "=Lab 2", kC + "=Spare"};

// The last line gets its CRLF too, so the result can end a settings file; an empty list gives no
// bytes.
QByteArray crlf(const Bytes& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// The box's host is 127.0.0.3, where nothing listens: only /VERBOSE tells of a
// packet sent there. (Under Wine a second socket on port 80 would take it for
// every address, so the run's own receiver on 127.0.0.1:80 is the only one.)
QByteArray settingsWith(const Bytes& checkList, const Bytes& extra)
{
    // The extra lines land at the very end of the file, so a caller starts them with a section
    // header of their own. Without one they would fall into whatever section the text before them
    // ends with.
    return settingsText("127.0.0.3", kThree, checkList) + crlf(extra);
}

// Takes only what is already queued and does not wait, so it is called once the run has ended. It
// also leaves the socket empty for the next caller.
Bytes collect(QUdpSocket& socket)
{
    Bytes datagrams;
    while (socket.hasPendingDatagrams())
        datagrams.append(socket.receiveDatagram().data());
    return datagrams;
}

// The password goes as raw bytes straight after the magic packet, and the default adds nothing.
// The order of the MACs is kept, so comparing with this list checks the order of sending as well.
Bytes packets(const Bytes& macs, const QByteArray& password = QByteArray())
{
    Bytes out;
    for (const QByteArray& mac : macs)
        out.append(magicPacketFor(mac) + password);
    return out;
}

// Standard output ends its lines with a bare LF, unlike the settings file. No texts give an empty
// array, which is what a run that reports nothing must print.
QByteArray lines(const Bytes& texts)
{
    QByteArray out;
    for (const QByteArray& text : texts)
        out += text + '\n';
    return out;
}

} // namespace

class TestReach : public QObject
{
    Q_OBJECT

    QUdpSocket m_port9; // 127.0.0.2:9

private Q_SLOTS:
    // A failure here keeps QtTest from running any of the tests. The port is bound once and stays
    // bound for the whole class, so a packet cannot arrive before there is a socket for it.
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
        QVERIFY(m_port9.bind(QHostAddress(QStringLiteral("127.0.0.2")), 9));
    }
    // Runs before each data row. A row that failed early may have left datagrams in the shared
    // socket, and they would be counted as the next row's.
    void init() { collect(m_port9); }

    void ownTargets_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QByteArray>("port");
        QTest::newRow("quiet") << false << QByteArray("9");
        QTest::newRow("/verbose after the others") << true << QByteArray("9");
        // Leading zeros are no digits of the number.
        QTest::newRow("port of six digits, leading zeros") << false << QByteArray("000009");
    }
    // Two machines with their own hosts and ports, a third on the box's.
    void ownTargets()
    {
        QFETCH(bool, verbose);
        QFETCH(QByteArray, port);
        ArvaleRun arvale;
        arvale.writeSettings(settingsWith(
            {kA + "=1", kB + "=1", kC + "=1"},
            {"[HostList]", kA + "=127.0.0.1", kB + "=127.0.0.2", "[PortList]", kB + "=" + port}));
        Bytes arguments{"/WAKEUP", "/EXIT"};
        if (verbose)
            arguments.append("/verbose");
        const ArvaleRun::Result result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.standardError.isEmpty(), result.standardError.constData());
        QCOMPARE(result.datagrams, packets({kA}));
        QCOMPARE(collect(m_port9), packets({kB}));
        // One line per datagram received, where it went.
        QCOMPARE(result.standardOutput,
                 verbose ? lines({kA + " -> 127.0.0.1:80", kB + " -> 127.0.0.2:9",
                                  kC + " -> 127.0.0.3:80"})
                         : QByteArray());
    }

    void passwords_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("appended");
        QTest::newRow("12 hex digits")
            << QByteArray("A1B2C3D4E5F6") << QByteArray::fromHex("A1B2C3D4E5F6");
        QTest::newRow("with hyphens")
            << QByteArray("a1-b2-c3-d4-e5-f6") << QByteArray::fromHex("A1B2C3D4E5F6");
        // Four decimal numbers make four bytes: 192, 168, 1 and 10 are C0, A8, 01 and 0A.
        QTest::newRow("dotted quad")
            << QByteArray("192.168.1.10") << QByteArray::fromHex("C0A8010A");
    }
    void passwords()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, appended);
        ArvaleRun arvale;
        arvale.writeSettings(settingsWith(
            {kA + "=1"}, {"[HostList]", kA + "=127.0.0.1", "[PasswordList]", kA + "=" + password}));
        const ArvaleRun::Result result = arvale.run({"/WAKEUP", "/EXIT"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.datagrams, packets({kA}, appended));
        // A magic packet is 6 bytes of FF and 16 times the 6 bytes of the MAC, 102 in all, so the
        // sizes here are 108 or 106. The comparison above has already ended the test if nothing
        // came, so first() has an element.
        QCOMPARE(result.datagrams.first().size(), 102 + appended.size());
    }

    void repeatedRounds_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<Bytes>("sent");
        // A round is the whole walk, not one machine repeated: A, C, A, C, A, C and not A, A, A,
        // C, C, C. kB is not checked in the list and never appears.
        QTest::newRow("three rounds of the walk")
            << Bytes{"/WAKEUP", "/EXIT", "/VERBOSE"} << Bytes{kA, kC, kA, kC, kA, kC};
        QTest::newRow("a MAC argument three times")
            << Bytes{"a0b1c2d3e4f5", "/EXIT", "/VERBOSE"} << Bytes{kC, kC, kC};
    }
    void repeatedRounds()
    {
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, sent);
        ArvaleRun arvale;
        // Both machines share one host so that a single socket sees the order across them.
        arvale.writeSettings(settingsWith({kA + "=1", kC + "=1"},
                                          {"[HostList]", kA + "=127.0.0.1", kC + "=127.0.0.1",
                                           "[Wake]", "Repeat=3", "Interval=20"}));
        const ArvaleRun::Result result = arvale.run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.datagrams, packets(sent));
        Bytes expected;
        for (const QByteArray& mac : sent)
            expected.append(mac + " -> 127.0.0.1:80");
        QCOMPARE(result.standardOutput, lines(expected));
    }

    // A MAC argument goes where its entry's packets go, in any case of its
    // digits; one that is in no entry goes to the box's host.
    void macArgumentUsesItsEntry()
    {
        ArvaleRun arvale;
        // The check list is empty: the entry's host, port and password apply to a MAC argument
        // even when its machine is not ticked.
        arvale.writeSettings(settingsWith({}, {"[HostList]", kB + "=127.0.0.2", "[PortList]",
                                               kB + "=9", "[PasswordList]", kB + "=1.2.3.4"}));
        const ArvaleRun::Result result =
            arvale.run({"00e0ab123456", "0A0B0C0D0E0F", "/EXIT", "/VERBOSE"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(collect(m_port9), packets({kB}, QByteArray::fromHex("01020304")));
        QVERIFY(result.datagrams.isEmpty());
        QCOMPARE(result.standardOutput,
                 lines({kB + " -> 127.0.0.2:9", "0A0B0C0D0E0F -> 127.0.0.3:80"}));
    }

    void badValueStops_data()
    {
        QTest::addColumn<Bytes>("extra");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<Bytes>("sent"); // to 127.0.0.1:80, before the error
        QTest::addColumn<bool>("onlyInNamespace");
        QTest::addColumn<int>("display");

        const Bytes own{"[HostList]", kA + "=127.0.0.1", kB + "=127.0.0.1", kC + "=127.0.0.1"};
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            QTest::addRow("port no number, %s", name)
                << own + Bytes{"[PortList]", kB + "=nine"}
                << "Arvale: The port \"nine\" of \"" + kB +
                       "=Lab 2\" is not a number from 1 to 65535."
                << Bytes{kA} << false << int(display);
            QTest::addRow("port 0, %s", name)
                << own + Bytes{"[PortList]", kB + "=0"}
                << "Arvale: The port \"0\" of \"" + kB + "=Lab 2\" is not a number from 1 to 65535."
                << Bytes{kA} << false << int(display);
            // The password itself is not shown.
            QTest::addRow("password of 5 bytes, %s", name)
                << own + Bytes{"[PasswordList]", kB + "=A1B2C3D4E5"}
                << "Arvale: The SecureOn password of \"" + kB + "=Lab 2\" is not in a valid form."
                << Bytes{kA} << false << int(display);
            QTest::addRow("Repeat out of range, %s", name)
                << own + Bytes{"[Wake]", "Repeat=11"}
                << QByteArray("Arvale: Invalid value \"11\" of Repeat in [Wake]: not a number "
                              "from 1 to 10.")
                << Bytes{} << false << int(display);
            QTest::addRow("Interval out of range, %s", name)
                << own + Bytes{"[Wake]", "Interval=10001"}
                << QByteArray("Arvale: Invalid value \"10001\" of Interval in [Wake]: not a "
                              "number from 0 to 10000.")
                << Bytes{} << false << int(display);
            QTest::addRow("every interface, with only loopback, %s", name)
                << Bytes{"[HostList]", kA + "=127.0.0.1", kB + "=*", kC + "=127.0.0.1"}
                << QByteArray("Arvale: No network interface to broadcast on.") << Bytes{kA} << true
                << int(display);
        }
    }
    // The walk stops at the machine whose value cannot be sent, after the
    // packets before it; the file stays as it was. On a desktop the error's
    // box comes too, and the run ends once it is answered.
    void badValueStops()
    {
        QFETCH(Bytes, extra);
        QFETCH(QByteArray, message);
        QFETCH(Bytes, sent);
        QFETCH(bool, onlyInNamespace);
        QFETCH(int, display);
        if (onlyInNamespace && !InLoopbackNamespace())
            QSKIP("\"*\" would broadcast on this machine's interfaces: only in a namespace");
        ArvaleRun arvale;
        const QByteArray settings = settingsWith({kA + "=1", kB + "=1", kC + "=1"}, extra);
        arvale.writeSettings(settings);
        const ArvaleRun::Result result =
            arvale.runToFailure({"/WAKEUP", "/EXIT", "/VERBOSE"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError, message + '\n');
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        QVERIFY(!result.standardError.contains("A1B2C3D4E5"));
        QCOMPARE(result.datagrams, packets(sent));
        Bytes reported;
        for (const QByteArray& mac : sent)
            reported.append(mac + " -> 127.0.0.1:80");
        QCOMPARE(result.standardOutput, lines(reported));
        QCOMPARE(arvale.readSettings(), settings);
    }

    // "*" reaches the directed broadcast of every interface that has one:
    // here a veth pair of the test's namespace.
    void everyInterface()
    {
        VethBroadcast veth;
        QString reason;
        if (!veth.setUp(7, &reason))
            QSKIP(qPrintable(reason));
        ArvaleRun arvale;
        // The port here must be the one given to setUp above.
        arvale.writeSettings(
            settingsWith({kA + "=1"}, {"[HostList]", kA + "=*", "[PortList]", kA + "=7"}));
        const ArvaleRun::Result result = arvale.run({"/WAKEUP", "/EXIT", "/VERBOSE"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, lines({kA + " -> 10.250.0.255:7"}));
        // The send loops back to the namespace as well as leaving v0 for v1:
        // every copy is the packet, addressed to the broadcast.
        const QList<VethBroadcast::Arrival> arrivals = veth.take();
        // Without this the loop below would pass when nothing arrived at all. The number of copies
        // is left open.
        QVERIFY(!arrivals.isEmpty());
        for (const VethBroadcast::Arrival& arrival : arrivals) {
            QCOMPARE(arrival.destination, QByteArray("10.250.0.255"));
            QCOMPARE(arrival.data, magicPacketFor(kA));
        }
    }
};

ARVALE_LOOPBACK_TEST_MAIN(TestReach)
#include "tst_reach.moc"
