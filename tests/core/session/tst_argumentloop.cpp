#include "core/session/ArgumentLoop.h"
#include "core/session/EndRequest.h"
#include "core/wake/UdpSender.h"

#include <QTest>

namespace {

// Records what the loop asks of the window, in order.
class FakeTarget : public ArgumentTarget
{
public:
    void RequestEnd() override { log.append("end"); }
    void wakeCheckedEntries() override { log.append("wake"); }
    QByteArray HostText() const override
    {
        log.append("read host");
        // The number grows with each read, so the log shows whether a send used a freshly read
        // host text: the second send must carry host2, not host1.
        return "host" + QByteArray::number(++hostReads);
    }
    void sendMagicPacket(const QByteArray& hostText, const QByteArray& macText) override
    {
        // The call is logged before the exception is thrown, so a failed send still appears in the
        // log.
        log.append("send " + hostText + ' ' + macText);
        if (macText == failOn)
            throw UDPSockError("Host Lookup Canceled");
    }

    // Mutable because HostText() is const in the interface and still has to record its call.
    mutable QByteArrayList log;
    mutable int hostReads = 0;
    QByteArray failOn;
};

} // namespace

class TestArgumentLoop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void run_data();
    void run();
    void errorStopsLoop();
    void hasExitSwitch_data();
    void hasExitSwitch();
    void endRequest();
};

void TestArgumentLoop::run_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArrayList>("log");

    QTest::newRow("none") << QByteArrayList() << QByteArrayList();
    QTest::newRow("MAC sent upper-cased")
        << QByteArrayList{"0123456789aa"} << QByteArrayList{"read host", "send host1 0123456789AA"};
    // /EXIT only asks for the end; the loop carries on with the three arguments behind it. The
    // wake does not read the host through the target, so the second read belongs to the last MAC.
    QTest::newRow("left to right, host read for each send")
        << QByteArrayList{"/EXIT", "0123456789AA", "/WAKEUP", "abcdefABCDEF"}
        << QByteArrayList{"end",  "read host", "send host1 0123456789AA",
                          "wake", "read host", "send host2 ABCDEFABCDEF"};
    QTest::newRow("lower-case switches")
        << QByteArrayList{"/exit", "/Wakeup", "/wAKEUP"} << QByteArrayList{"end", "wake", "wake"};
    // Repeated switches are not merged: two of each give two calls of each.
    QTest::newRow("switches twice") << QByteArrayList{"/WAKEUP", "/WAKEUP", "/EXIT", "/EXIT"}
                                    << QByteArrayList{"wake", "wake", "end", "end"};
    // None of these may reach the target, not even as a host read. Switches must match over their
    // whole length, so a trailing colon, blank or NUL rules them out; the explicit length 6 keeps
    // that NUL in the argument. A MAC must be exactly 12 hex digits: the row with \xA4\xA4 has the
    // right length but two bytes that are not digits.
    QTest::newRow("skipped") << QByteArrayList{"-EXIT",
                                               "EXIT",
                                               "/EXIT:",
                                               "/EXIT ",
                                               " /EXIT",
                                               "/EXITS",
                                               "/WAKE",
                                               "/HELP",
                                               "01-23-45-67-89-AA",
                                               "0123456789AAB",
                                               "0123456 789AA",
                                               "0123456789AG",
                                               "0123456789\xA4\xA4",
                                               "",
                                               QByteArray("/EXIT\0", 6)}
                             << QByteArrayList();
    // The invalid MAC has 11 digits; it is passed over without an error, and the wake after it
    // still runs.
    QTest::newRow("valid, invalid, wake")
        << QByteArrayList{"0123456789AA", "0123456789A", "/WAKEUP"}
        << QByteArrayList{"read host", "send host1 0123456789AA", "wake"};
}

void TestArgumentLoop::run()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArrayList, log);
    FakeTarget target;
    runArguments(arguments, target);
    QCOMPARE(target.log, log);
}

void TestArgumentLoop::errorStopsLoop()
{
    FakeTarget target;
    // Given in capitals because the target compares the MAC after the loop has upper-cased it; the
    // argument itself ends in a small b.
    target.failOn = "00000000000B";
    QVERIFY_THROWS_EXCEPTION(
        UDPSockError,
        runArguments({"00000000000A", "00000000000b", "/WAKEUP", "/EXIT", "00000000000C"}, target));
    // The log ends with the failing send: neither the switches nor the third MAC behind it may be
    // handled.
    const QByteArrayList expected{"read host", "send host1 00000000000A", "read host",
                                  "send host2 00000000000B"};
    QCOMPARE(target.log, expected);
}

void TestArgumentLoop::hasExitSwitch_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("result");

    QTest::newRow("none") << QByteArrayList() << false;
    QTest::newRow("upper") << QByteArrayList{"/EXIT"} << true;
    QTest::newRow("mixed case, last") << QByteArrayList{"0123456789AA", "/eXit"} << true;
    QTest::newRow("look-alikes") << QByteArrayList{"-EXIT", "EXIT", "/EXIT:", "/EXITS", ""}
                                 << false;
}

void TestArgumentLoop::hasExitSwitch()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, result);
    // Without :: the name would resolve to this test method.
    QCOMPARE(::hasExitSwitch(arguments), result);
}

void TestArgumentLoop::endRequest()
{
    // The flag is static and outlives a single test, so it is cleared first to make the result
    // independent of what ran before.
    EndRequest::Reset();
    QVERIFY(!EndRequest::Requested());

    int calls = 0;
    EndRequest::SetHandler([&] { ++calls; });
    EndRequest::Request();
    EndRequest::Request();
    QVERIFY(EndRequest::Requested());
    // The handler runs for each request, even when the end has already been asked for.
    QCOMPARE(calls, 2);

    EndRequest::Reset();
    QVERIFY(!EndRequest::Requested());

    // A handler may replace itself while it runs.
    EndRequest::SetHandler([&] {
        ++calls;
        // The first request raises calls from 2 to 3 and removes the handler; the second finds
        // none, so the count stays at 3 while the flag is still set. It also means that no handler
        // keeps a reference to the local counter after the test returns.
        EndRequest::SetHandler(nullptr);
    });
    EndRequest::Request();
    EndRequest::Request();
    QCOMPARE(calls, 3);
    QVERIFY(EndRequest::Requested());
    EndRequest::Reset();
}

QTEST_APPLESS_MAIN(TestArgumentLoop)
#include "tst_argumentloop.moc"
