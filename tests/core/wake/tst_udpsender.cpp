/*
 * Sends wake packets to the loopback address and checks the datagrams that arrive on UDP port 80,
 * the exact message of the exception when a send fails, and which hosts count as needing no
 * lookup. One receiver serves the whole class: it is bound once before the first test and emptied
 * before each test and row. The sending tests create a sender, send through it, and then ask the
 * receiver for what came before that point. Some rows need a network namespace and are skipped
 * where there is none.
 */
#include "LoopbackNamespace.h"
#include "LoopbackReceiver.h"
#include "core/net/SendError.h"
#include "core/net/UdpSender.h"
#include "core/wake/Wake.h"
#include "core/wake/WakeHost.h"

#include <QHostAddress>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// Twelve hex digits as text, not six raw bytes.
const QByteArray kMac = QByteArrayLiteral("0123456789AA");

QByteArray packetFor(const QByteArray& mac)
{
    return LoopbackReceiver::packetFor(mac);
}

// Packets that differ from each other, so that order and loss both show.
QList<QByteArray> numberedPackets(int count)
{
    QList<QByteArray> packets;
    // The MACs count up from a00000000000, so index 10 gives a0000000000a. The high first digit
    // keeps each number at twelve digits without padding.
    for (int i = 0; i < count; ++i)
        packets.append(packetFor(QByteArray::number(0xA00000000000LL + i, 16)));
    return packets;
}

} // namespace

class TestUdpSender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void boundWithBroadcast();
    void send_data();
    void send();
    void sendSeveral_data();
    void sendSeveral();
    void needsNoLookup_data();
    void needsNoLookup();
    void failure_data();
    void failure();
    void refusedByTheNetwork_data();
    void refusedByTheNetwork();
    void secondSendDuringLookup();
    void bindFailure();

private:
    LoopbackReceiver m_receiver;
};

void TestUdpSender::initTestCase()
{
    // When this check fails in initTestCase(), Qt Test runs none of the test functions, so the
    // later ones can rely on a bound receiver.
    QVERIFY2(m_receiver.bind(),
             "cannot bind 127.0.0.1 UDP port 80: run as root or in a namespace (unshare -rn)");
}

void TestUdpSender::init()
{
    // Qt Test calls init() before every row as well, so a datagram left over from one row is not
    // counted in the next.
    m_receiver.discardPending();
}

void TestUdpSender::boundWithBroadcast()
{
    UdpSender sender;
    // The socket is reached through the QObject tree, so this test depends on it being a
    // descendant of the sender.
    auto* socket = sender.findChild<QUdpSocket*>();
    QVERIFY(socket);
    QCOMPARE(socket->state(), QAbstractSocket::BoundState);
    QCOMPARE(socket->localAddress(), QHostAddress(QHostAddress::AnyIPv4));
    QVERIFY(sender.localPort() != 0);
#ifdef Q_OS_UNIX
    int broadcast = 0;
    socklen_t length = sizeof broadcast;
    QCOMPARE(getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_BROADCAST,
                        &broadcast, &length),
             0);
    // Compared with zero rather than one, as a system may report a set option as another nonzero
    // value.
    QVERIFY2(broadcast != 0, "SO_BROADCAST is not set");
#endif
}

void TestUdpSender::send_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("mac");

    QTest::newRow("dotted") << QByteArrayLiteral("127.0.0.1") << kMac;
    // In the short form the last number fills the remaining three bytes, so 127.1 is 127.0.0.1.
    QTest::newRow("short dotted") << QByteArrayLiteral("127.1") << kMac;
    // One number for all four bytes: 0x7f is 127, and 000001 gives 0.0.1.
    QTest::newRow("hex") << QByteArrayLiteral("0x7f000001") << kMac;
    QTest::newRow("host name") << QByteArrayLiteral("localhost") << kMac;
    // The name after the digits must not reach the packet, and the case of the digits makes no
    // difference: the same packet is expected as for the other rows.
    QTest::newRow("whole entry, lower case")
        << QByteArrayLiteral("127.0.0.1") << QByteArrayLiteral("0123456789aa=Lab");
}

void TestUdpSender::send()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, mac);

    UdpSender sender;
    sendMagicPacket(sender, host, mac);

    const auto received = m_receiver.sentBefore(sender);
    QVERIFY(received);
    // Exactly one, so a packet sent twice fails as well.
    QCOMPARE(received->size(), 1);
    QCOMPARE(received->at(0).data().size(), 102);
    QCOMPARE(received->at(0).data(), packetFor(QByteArrayLiteral("0123456789AA")));
    QCOMPARE(received->at(0).destinationPort(), 80);
}

void TestUdpSender::sendSeveral_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("count");

    // An empty list sends nothing and is no error.
    QTest::newRow("none") << QByteArrayLiteral("127.0.0.1") << 0;
    QTest::newRow("one") << QByteArrayLiteral("127.0.0.1") << 1;
    // More than the system takes in one call, and not a multiple of it.
    QTest::newRow("many calls") << QByteArrayLiteral("127.0.0.1") << 100;
    QTest::newRow("host name, one lookup each") << QByteArrayLiteral("localhost") << 5;
}

void TestUdpSender::sendSeveral()
{
    QFETCH(QByteArray, host);
    QFETCH(int, count);

    UdpSender sender;
    const QList<QByteArray> packets = numberedPackets(count);
    WakeHost::send(sender, host, 80, packets);

    const auto received = m_receiver.sentBefore(sender);
    QVERIFY(received);
    QList<QByteArray> data;
    for (const QNetworkDatagram& datagram : *received) {
        QCOMPARE(datagram.destinationPort(), 80);
        data.append(datagram.data());
    }
    // Comparing the whole lists checks number, order and content at once.
    QCOMPARE(data, packets);
}

void TestUdpSender::needsNoLookup_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<bool>("result");

    QTest::newRow("dotted") << QByteArrayLiteral("127.0.0.1") << true;
    QTest::newRow("short dotted") << QByteArrayLiteral("127.1") << true;
    QTest::newRow("hex") << QByteArrayLiteral("0x7f000001") << true;
    // Only the form of the host is judged here, and nothing is sent to it.
    QTest::newRow("broadcast") << QByteArrayLiteral("192.168.1.255") << true;
    QTest::newRow("host name") << QByteArrayLiteral("localhost") << false;
    QTest::newRow("root dot after an address") << QByteArrayLiteral("127.0.0.1.") << false;
    QTest::newRow("trailing space") << QByteArrayLiteral("127.0.0.1 ") << false;
    // No address: the send names the error, one packet at a time.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("0.0.0.0") << QByteArrayLiteral("0.0.0.0") << false;
    // Every interface: the system's list is read, nothing looked up.
    QTest::newRow("every interface") << QByteArrayLiteral("*") << true;
    // The star has its meaning only when it is the whole host.
    QTest::newRow("a star in a name") << QByteArrayLiteral("*.local") << false;
}

void TestUdpSender::needsNoLookup()
{
    QFETCH(QByteArray, host);
    QFETCH(bool, result);
    QCOMPARE(WakeHost::needsNoLookup(host), result);
}

void TestUdpSender::failure_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArray>("message");
    // True only for a name that is well formed and so gets as far as the resolver. The other rows
    // have to fail before that.
    QTest::addColumn<bool>("asksNameServer");

    const QByteArray null = QByteArrayLiteral("Null Remote Address");
    const QByteArray canceled = QByteArrayLiteral("Host Lookup Canceled");
    QTest::newRow("empty") << QByteArray() << null << false;
    QTest::newRow("0.0.0.0") << QByteArrayLiteral("0.0.0.0") << null << false;
    QTest::newRow("0") << QByteArrayLiteral("0") << null << false;
    QTest::newRow("0x0.0") << QByteArrayLiteral("0x0.0") << null << false;
    QTest::newRow("300 bytes") << QByteArray(300, 'a') << canceled << false;
    // The labels and dots add up to 63 + 1 + 63 + 1 + 63 + 1 + 62 = 254 bytes, one more than a DNS
    // name may have. No label is over 63, so only the total length can be the reason.
    QTest::newRow("254 bytes") << (QByteArray(63, 'a') + '.' + QByteArray(63, 'b') + '.' +
                                   QByteArray(63, 'c') + '.' + QByteArray(62, 'd'))
                               << canceled << false;
    // The label is one byte over the limit of 63, while the whole name, at 72 bytes, is short
    // enough.
    QTest::newRow("64-byte label") << QByteArray(64, 'a') + ".example" << canceled << false;
    QTest::newRow("empty label") << QByteArrayLiteral("local..host") << canceled << false;
    // The 11 bytes include the NUL and the x. Cut off at the NUL, the host would be localhost and
    // the send would succeed.
    QTest::newRow("NUL byte") << QByteArray("localhost\0x", 11) << canceled << false;
    QTest::newRow("IPv6 only") << QByteArrayLiteral("::1") << canceled << false;
    // The top-level domain .invalid is reserved and never resolves.
    QTest::newRow("unknown name") << QByteArrayLiteral("nosuchhost.invalid") << canceled << true;
}

void TestUdpSender::failure()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, message);
    QFETCH(bool, asksNameServer);
    if (asksNameServer && !InLoopbackNamespace())
        QSKIP("would ask the system's name server; needs a network namespace of its own");

    UdpSender sender;
    try {
        sendMagicPacket(sender, host, kMac);
        QFAIL("no exception");
    } catch (const SendError& e) {
        QCOMPARE(QByteArray(e.what()), message);
    }
    // Nothing went out, and the sender still works.
    const auto received = m_receiver.sentBefore(sender);
    QVERIFY(received);
    QVERIFY(received->isEmpty());
}

void TestUdpSender::refusedByTheNetwork_data()
{
    QTest::addColumn<int>("count"); // 0: one datagram through send(), else a list of count

    QTest::newRow("one") << 0;
    QTest::newRow("several in one call") << 3;
}

// A datagram the network refuses is an error with the system's reason, not
// a silent success.
void TestUdpSender::refusedByTheNetwork()
{
    QFETCH(int, count);
    // Holds the outcome for the checks after the callback. A Qt Test macro inside the lambda would
    // return from the lambda only, not from the test.
    QByteArray message = "no exception";
    const bool ran = RunWithLoopbackDown([&message, count] {
        // Created inside the callback because a socket stays in the network namespace it was made
        // in.
        UdpSender sender;
        try {
            if (count == 0)
                sendMagicPacket(sender, QByteArrayLiteral("127.0.0.1"), kMac);
            else
                WakeHost::send(sender, QByteArrayLiteral("127.0.0.1"), 80, numberedPackets(count));
        } catch (const SendError& e) {
            message = e.what();
        }
    });
    if (!ran)
        QSKIP("needs the right to make a network namespace");
    // The reason is taken from strerror() at run time, since its wording depends on the system.
    QCOMPARE(message, QByteArray("Unable to send to 127.0.0.1: ") + std::strerror(ENETUNREACH));
    // The sender that failed is gone by now, so a new one is made for the query. The temporary
    // lives until the end of the full expression, long enough for the call.
    const auto received = m_receiver.sentBefore(*std::make_unique<UdpSender>());
    QVERIFY(received);
    QVERIFY(received->isEmpty());
}

void TestUdpSender::secondSendDuringLookup()
{
    UdpSender sender;
    bool inFirstSend = false;
    bool nested = false;
    // A zero timer fires only when events are processed. The second send can therefore start only
    // if the first one runs an event loop while it waits for its lookup.
    QTimer::singleShot(0, this, [&] {
        // Tells a call from within the first send apart from one that comes after it.
        nested = inFirstSend;
        sendMagicPacket(sender, QByteArrayLiteral("localhost"), QByteArrayLiteral("222222222222"));
    });
    inFirstSend = true;
    sendMagicPacket(sender, QByteArrayLiteral("localhost"), QByteArrayLiteral("111111111111"));
    inFirstSend = false;
    QVERIFY2(nested, "the second send did not start during the first one's lookup");

    const auto received = m_receiver.sentBefore(sender);
    QVERIFY(received);
    QCOMPARE(received->size(), 2);
    // The second send finishes while the first is still waiting, so its packet arrives first.
    QCOMPARE(received->at(0).data(), packetFor(QByteArrayLiteral("222222222222")));
    QCOMPARE(received->at(1).data(), packetFor(QByteArrayLiteral("111111111111")));
}

void TestUdpSender::bindFailure()
{
#ifdef Q_OS_UNIX
    // With no descriptor left, the socket cannot be made.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    // A low limit keeps the filling loop short. The soft limit may not exceed the hard one, hence
    // the minimum.
    low.rlim_cur = std::min<rlim_t>(saved.rlim_max, 256);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    QList<int> filler;
    // Opens descriptors until open() fails at the limit, which leaves none for the sender's
    // socket.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        filler.append(fd);
    // No check stands between here and the closing loop, because a failing macro returns at once
    // and would leave the process without descriptors.
    QString message;
    try {
        UdpSender sender;
    } catch (const SendError& e) {
        message = QString::fromLatin1(e.what());
    }
    // Descriptors and limit are restored before the message is compared, so the result can be
    // reported and later code can open files again.
    for (int fd : filler)
        close(fd);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The expected number is taken from Qt's enum, so the message carries the socket error code
    // and not an errno value.
    QCOMPARE(message,
             QStringLiteral("Unknown Error No. %1").arg(int(QAbstractSocket::SocketResourceError)));
#else
    QSKIP("needs a descriptor limit");
#endif
}

ARVALE_LOOPBACK_TEST_MAIN(TestUdpSender)
#include "tst_udpsender.moc"
