// "/WAIT:seconds" of the real executable: machines woken in the run that have
// an [IpList] address are asked until they answer or the time is up. The
// silent one is a neighbour on a veth pair in the test's own namespace.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QElapsedTimer>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#endif

using Bytes = QList<QByteArray>;

namespace {

// How the machines are asked: as the system stands, or with the namespace's
// ping sockets opened to the test's group or closed (Linux only).
enum Ping
{
    // Rows with this value leave the ping setting alone, so their expected results have to hold
    // whichever way the system lets the machines be asked.
    AsItIs,
    Admitted,
    Closed
};

// Machines on loopback, each with an address of its own, all ticked.
struct ManyMachines
{
    Bytes macs;
    Bytes checks;
    Bytes addresses;
};

ManyMachines manyMachines(int count)
{
    ManyMachines many;
    for (int i = 0; i < count; ++i) {
        const QByteArray mac =
            QByteArray::number(0x00AA00000000LL + i, 16).toUpper().rightJustified(12, '0');
        many.macs << mac + "=pc " + QByteArray::number(i);
        many.checks << mac + "=1";
        many.addresses << mac + '=' + AnsweringLoopbackAddress(i);
    }
    return many;
}

// Builds the section as it stands in the settings file: the header, then each entry, every line
// closed by CRLF. waits() also searches the saved file for this same text, so a change in spelling
// or line ends here changes what that check demands. An empty list gives the header alone.
QByteArray ipList(const Bytes& lines)
{
    QByteArray text = "[IpList]\r\n";
    for (const QByteArray& line : lines)
        text += line + "\r\n";
    return text;
}

} // namespace

class TestWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase() keeps the test functions from running, so no packet is sent
        // outside the namespace.
        QVERIFY2(InLoopbackNamespace(), "these tests send; they need a loopback-only namespace");
#ifdef Q_OS_LINUX
        QString reason;
        // The neighbour has to exist before any run that expects silence from kSilentNeighbour.
        QVERIFY2(AddSilentNeighbour(&reason), qPrintable(reason));
#endif
    }

    // Status 0 once every machine waited for answered; 2 when one did not,
    // named with its MAC, name and address. Machines without an address, or
    // not woken in the run, are not waited for.
    void waits_data()
    {
        QTest::addColumn<int>("ping");
        QTest::addColumn<Bytes>("macList");
        QTest::addColumn<Bytes>("checkList");
        QTest::addColumn<Bytes>("addresses");
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<Bytes>("notAnswered");
        const Bytes two{"0123456789AA=office", "00E04C001122=lab"};
        QTest::newRow("a MAC argument is woken too")
            << int(AsItIs) << two << Bytes{}
            << Bytes{"0123456789AA=127.0.0.1", "00E04C001122=" + QByteArray(kSilentNeighbour)}
            << Bytes{"00e04c001122", "/WAIT:1", "/EXIT"} << 2
            << Bytes{"00E04C001122 \"lab\" at 10.250.0.9 did not answer within 1 s"};
        QTest::newRow("an unticked machine is not waited for")
            << int(AsItIs) << two << Bytes{"0123456789AA=1"}
            << Bytes{"0123456789AA=127.0.0.1", "00E04C001122=" + QByteArray(kSilentNeighbour)}
            << Bytes{"/WAKEUP", "/WAIT:1", "/EXIT"} << 0 << Bytes{};
        QTest::newRow("a name that is no host")
            << int(AsItIs) << two << Bytes{"00E04C001122=1"}
            << Bytes{"00E04C001122=no-such.invalid"} << Bytes{"/WAKEUP", "/WAIT:1", "/EXIT"} << 2
            << Bytes{"00E04C001122 \"lab\" at no-such.invalid "
                     "did not answer within 1 s"};
        // A thousand that answer beside one that does not: its round lasts as
        // long as /WAIT:2 leaves time for, so each answer must count in it.
        ManyMachines many = manyMachines(1000);
        many.macs << "00E04C001122=lab";
        many.checks << "00E04C001122=1";
        many.addresses << "00E04C001122=" + QByteArray(kSilentNeighbour);
        // Closed first: a user namespace cannot close ping sockets once opened.
        for (const Ping ping : {Closed, Admitted}) {
            const QByteArray how = ping == Admitted ? "echo: " : "TCP: ";
            QTest::newRow(how + "loopback answers")
                << int(ping) << two << Bytes{"0123456789AA=1"} << Bytes{"0123456789aa=127.0.0.1"}
                << Bytes{"/WAKEUP", "/WAIT:3600", "/EXIT"} << 0 << Bytes{};
            QTest::newRow(how + "the silent one is named")
                << int(ping) << two << Bytes{"0123456789AA=1", "00E04C001122=1"}
                << Bytes{"0123456789AA=127.0.0.1", "00E04C001122=" + QByteArray(kSilentNeighbour)}
                << Bytes{"/WAKEUP", "/wait:2", "/EXIT"} << 2
                << Bytes{"00E04C001122 \"lab\" at 10.250.0.9 did not answer within 2 s"};
            QTest::newRow(how + "1,000 answer, one does not")
                << int(ping) << many.macs << many.checks << many.addresses
                << Bytes{"/WAKEUP", "/WAIT:2", "/EXIT"} << 2
                << Bytes{"00E04C001122 \"lab\" at 10.250.0.9 did not answer within 2 s"};
        }
    }

    void waits()
    {
        QFETCH(int, ping);
        QFETCH(Bytes, macList);
        QFETCH(Bytes, checkList);
        QFETCH(Bytes, addresses);
        QFETCH(Bytes, arguments);
        QFETCH(int, exitCode);
        QFETCH(Bytes, notAnswered);
#ifdef Q_OS_LINUX
        if (ping != AsItIs)
            QVERIFY(AdmitToPingSockets(ping == Admitted));
#else
        // Windows always has IcmpSendEcho.
        if (ping == Closed)
            QSKIP("ping sockets are Linux's");
#endif
        ArvaleRun arvale;
        // The usual limit: a round must ask a long list a part at a time.
        arvale.setDescriptorLimit(1024);
        const QByteArray settings = loopbackSettings(macList, checkList) + ipList(addresses);
        arvale.writeSettings(settings);
        const ArvaleRun::Result result = arvale.run(arguments);
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, exitCode);
        Bytes lines;
        for (const QByteArray& line : result.standardError.split('\n')) {
            if (line.contains("did not answer"))
                lines << line.mid(line.indexOf(": ") + 2);
        }
        QCOMPARE(lines, notAnswered);
        QVERIFY(!result.standardError.contains("nothing to wait for"));
        // The packets went out as without the switch, and [IpList] is kept.
        QVERIFY(!result.datagrams.isEmpty());
        QVERIFY(arvale.readSettings().contains(ipList(addresses)));
    }

    // The limit is waited out, not cut short.
    void waitsTheTimeGiven()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"00E04C001122=lab"}, {"00E04C001122=1"}) +
                             ipList({"00E04C001122=" + QByteArray(kSilentNeighbour)}));
        // Started before the process, so the time includes its start and exit. Only a lower bound
        // is checked for that reason.
        QElapsedTimer clock;
        clock.start();
        const ArvaleRun::Result result = arvale.run({"/WAKEUP", "/WAIT:3", "/EXIT"});
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(elapsed >= 3000, QByteArray::number(elapsed).constData());
        qInfo("waited %lld ms for a limit of 3 s", elapsed);
    }

    void nothingToWaitFor_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<QByteArray>("addresses");
        QTest::newRow("no [IpList]") << Bytes{"/WAKEUP", "/WAIT:5", "/EXIT"} << QByteArray();
        // The address belongs to the second machine, which is listed but not ticked; the one that
        // is woken has none.
        QTest::newRow("woken entry without an address")
            << Bytes{"/WAKEUP", "/WAIT:5", "/EXIT"} << ipList({"AABBCCDDEEFF=127.0.0.1"});
        QTest::newRow("an empty address")
            << Bytes{"/WAKEUP", "/WAIT:5", "/EXIT"} << ipList({"0123456789AA="});
        // Arguments are handled in order: the machine has an address, but at /WAIT it has not been
        // woken.
        QTest::newRow("nothing woken yet")
            << Bytes{"/WAIT:5", "/WAKEUP", "/EXIT"} << ipList({"0123456789AA=127.0.0.1"});
    }

    void nothingToWaitFor()
    {
        QFETCH(Bytes, arguments);
        QFETCH(QByteArray, addresses);
        ArvaleRun arvale;
        arvale.writeSettings(
            loopbackSettings({"0123456789AA=office", "AABBCCDDEEFF=x"}, {"0123456789AA=1"}) +
            addresses);
        const ArvaleRun::Result result = arvale.run(arguments);
        // Having nobody to wait for is no failure, unlike a machine that stays silent, which gives
        // 2.
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError.count('\n'), 1);
        QVERIFY2(result.standardError.contains(
                     ": nothing to wait for: no machine woken so far has an address in [IpList]"),
                 result.standardError.constData());
        // One machine is ticked, so one packet goes out. In the last row it is sent after the
        // notice, which shows that the run carries on.
        QCOMPARE(result.datagrams.size(), 1);
    }

    // A limit outside 1 to 3600 seconds ends start-up before what follows,
    // headless or on a desktop (once its box is answered).
    void invalidLimits_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<int>("display");
        for (const auto& [name, display] : ArvaleRun::failureDisplays()) {
            QTest::addRow("zero, %s", name) << QByteArray("/WAIT:0") << int(display);
            QTest::addRow("above an hour, %s", name) << QByteArray("/WAIT:3601") << int(display);
            QTest::addRow("no number, %s", name) << QByteArray("/wait:ten") << int(display);
            QTest::addRow("nothing, %s", name) << QByteArray("/WAIT:") << int(display);
            QTest::addRow("a sign, %s", name) << QByteArray("/WAIT:+5") << int(display);
        }
    }

    void invalidLimits()
    {
        QFETCH(QByteArray, argument);
        QFETCH(int, display);
        ArvaleRun arvale;
        const QByteArray settings = loopbackSettings({"0123456789AA=office"}, {"0123456789AA=1"});
        arvale.writeSettings(settings);
        const ArvaleRun::Result result =
            arvale.runToFailure({argument, "/WAKEUP", "/EXIT"}, ArvaleRun::Display(display));
        QVERIFY2(result.finished, "still running at the time limit");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.boxesAnswered, ArvaleRun::boxesSeen(ArvaleRun::Display(display), "Arvale"));
        QVERIFY2(result.standardError.contains(": Invalid wait \"" + argument +
                                               "\": give 1 to 3600 seconds"),
                 result.standardError.constData());
        QVERIFY(result.datagrams.isEmpty());
        QCOMPARE(arvale.readSettings(), settings);
    }

#ifndef Q_OS_WIN
    // A signal ends the wait at once, as it ends any batch run.
    void signalEndsTheWait()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"00E04C001122=lab"}, {"00E04C001122=1"}) +
                             ipList({"00E04C001122=" + QByteArray(kSilentNeighbour)}));
        const ArvaleRun::Process process = arvale.start({"/WAKEUP", "/WAIT:3600", "/EXIT"});
        QTest::qWait(1500);
        ::kill(process, SIGTERM);
        const ArvaleRun::Result result = arvale.wait(process, 30000);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.standardError.contains("ended by a signal before all arguments were handled"),
            result.standardError.constData());
        QVERIFY(!result.standardError.contains("did not answer"));
    }
#endif
};

ARVALE_LOOPBACK_TEST_MAIN(TestWait)
#include "tst_wait.moc"
