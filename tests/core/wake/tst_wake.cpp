#include "LoopbackNamespace.h"
#include "LoopbackReceiver.h"
#include "core/machines/MachineEntry.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/net/UdpSender.h"
#include "core/wake/Wake.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <stdexcept>
#include <utility>

namespace {

using Send = std::pair<QByteArray, QByteArray>; // host as named, MAC

// Entries are written "MAC=name" or a MAC part alone, unchecked, or checked
// after a '+'.
void fill(MachineList& list, const QByteArrayList& entries)
{
    // "+0123456789AA=Lab" becomes a checked entry parsed from "0123456789AA=Lab". The plus is cut
    // off first, so it never reaches the MAC text.
    for (const QByteArray& written : entries) {
        const bool checked = written.startsWith('+');
        const QByteArray text = checked ? written.mid(1) : written;
        // Without '=' the entry is built directly with an empty name, and the MAC part is taken as
        // written, valid or not.
        MachineEntry entry =
            text.contains('=') ? MachineEntry::fromText(text) : MachineEntry{text, {}};
        entry.checked = checked;
        list.appendEntry(entry);
    }
}

// count entries "A0000000000n=pc n", every third one unchecked.
QByteArrayList numberedEntries(int count)
{
    // Entry 0 is "+A00000000000=pc 0" and entry 2 is "A00000000002=pc 2", without the plus. Out of
    // 100 entries 33 are unchecked and 67 checked.
    QByteArrayList entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray mac = QByteArray::number(0xA00000000000LL + i, 16).toUpper();
        entries.append((i % 3 == 2 ? "" : "+") + mac + "=pc " + QByteArray::number(i));
    }
    return entries;
}

// The MACs of the checked entries among the first `count`.
QByteArrayList checkedMacs(const QByteArrayList& entries, qsizetype count)
{
    // The count is of entries looked at, not of MACs returned: with 3 numbered entries the result
    // has two MACs. It may exceed the list's size.
    QByteArrayList macs;
    for (qsizetype i = 0; i < count && i < entries.size(); ++i) {
        if (entries.at(i).startsWith('+'))
            macs.append(entries.at(i).mid(1, 12));
    }
    return macs;
}

QByteArrayList sentMacs(const QList<Send>& sends)
{
    QByteArrayList macs;
    for (const Send& send : sends)
        macs.append(send.second);
    return macs;
}

} // namespace

class TestWake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void hostTextReadPerEntry();
    void listShrinksDuringWalk_data();
    void listShrinksDuringWalk();
    void realSends_data();
    void realSends();
    void inChunks_data();
    void inChunks();
    void ownTargets_data();
    void ownTargets();

private:
    // What the sender has put out so far: exactly the packets for these
    // MACs, in order.
    void checkReceived(UdpSender& sender, const QByteArrayList& received);

    // There is no per-test init here, so a test that reads the receiver drains it first.
    // listShrinksDuringWalk leaves its packets behind, and the next test would otherwise count
    // them.
    LoopbackReceiver m_receiver;
    // Left empty, so that in the tests using it no machine has a host, port or password of its
    // own.
    MachineOptions m_noOptions;
};

// A failed check returns only from this helper and the calling test carries on, so callers use it
// as their last step.
void TestWake::checkReceived(UdpSender& sender, const QByteArrayList& received)
{
    const auto datagrams = m_receiver.sentBefore(sender);
    QVERIFY(datagrams);
    // The sizes are compared first because the loop indexes both lists by the expected count.
    QCOMPARE(datagrams->size(), received.size());
    for (qsizetype i = 0; i < received.size(); ++i)
        QCOMPARE(datagrams->at(i).data(), LoopbackReceiver::packetFor(received.at(i)));
}

void TestWake::initTestCase()
{
    QVERIFY2(m_receiver.bind(),
             "cannot bind 127.0.0.1 UDP port 80: run as root or in a namespace (unshare -rn)");
}

// A host text changed while a send waits applies to the entries after it.
void TestWake::hostTextReadPerEntry()
{
    m_receiver.discardPending();
    MachineList list;
    fill(list, {"+00000000000A", "00000000000B", "+00000000000C", "+00000000000D"});
    UdpSender sender;
    QByteArray host = QByteArrayLiteral("localhost");
    int reads = 0;
    QList<Send> sends;
    WakePlan walk{sender, m_noOptions, [&] {
                      ++reads;
                      return host;
                  }};
    walk.sent = [&](const QByteArray& mac, const Datagram& datagram) {
        sends.append({datagram.host, mac});
        host = QByteArrayLiteral("127.0.0.1");
    };
    QVERIFY(wakeTickedEntries(list, walk));
    const QList<Send> expected{{"localhost", "00000000000A"},
                               {"127.0.0.1", "00000000000C"},
                               {"127.0.0.1", "00000000000D"}};
    QCOMPARE(sends, expected);
    QCOMPARE(reads, 3);
    checkReceived(sender, {"00000000000A", "00000000000C", "00000000000D"});
}

void TestWake::listShrinksDuringWalk_data()
{
    QTest::addColumn<int>("removeFrom"); // -1: the last entry, -2: all, else that index
    QTest::addColumn<QByteArrayList>("sent");

    // After A the list is A, B, C. After B it is A, B, and the next index 2 is past the end, so
    // the walk stops with two sent.
    QTest::newRow("last entry removed per send")
        << -1 << QByteArrayList{"00000000000A", "00000000000B"};
    QTest::newRow("list cleared on the first send") << -2 << QByteArrayList{"00000000000A"};
    // After A is sent and removed, index 1 of B, C, D is C, so B is passed over. Removing B then
    // leaves C, D, and index 2 ends the walk. The walk goes by position and does not try to make
    // up for entries that moved.
    QTest::newRow("first entry removed per send")
        << 0 << QByteArrayList{"00000000000A", "00000000000C"};
}

// What runs during a lookup may remove entries; the walk must follow the
// list as it is and never read past its end.
void TestWake::listShrinksDuringWalk()
{
    QFETCH(int, removeFrom);
    QFETCH(QByteArrayList, sent);

    MachineList list;
    fill(list, {"+00000000000A", "+00000000000B", "+00000000000C", "+00000000000D"});
    UdpSender sender;
    QList<Send> sends;
    WakePlan walk{sender, m_noOptions, [] { return QByteArrayLiteral("localhost"); }};
    walk.sent = [&](const QByteArray& mac, const Datagram& datagram) {
        sends.append({datagram.host, mac});
        if (removeFrom == -2)
            list.clearEntries();
        else if (list.entryCount() > 0)
            list.removeEntry(removeFrom == -1 ? list.entryCount() - 1 : removeFrom);
    };
    QVERIFY(wakeTickedEntries(list, walk));
    QCOMPARE(sentMacs(sends), sent);
}

void TestWake::realSends_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArrayList>("received");

    QTest::newRow("empty list") << QByteArrayLiteral("127.0.0.1") << QByteArrayList()
                                << QByteArray() << QByteArrayList();
    // Five entries give four packets: the unchecked one drops out, and the same MAC is sent each
    // time it is listed, whatever its letter case or name.
    QTest::newRow("list order, unchecked skipped, duplicates twice")
        << QByteArrayLiteral("127.0.0.1")
        << QByteArrayList{"+0123456789AA=Lab", "00000000000B=off", "+0123456789aa",
                          "+00000000000C=x=y", "+0123456789AA=Lab"}
        << QByteArray()
        << QByteArrayList{"0123456789AA", "0123456789AA", "00000000000C", "0123456789AA"};
    // The error ends the walk at the bad entry. The two packets before it have gone out and stay
    // sent, and the valid entry after it is not reached.
    QTest::newRow("hand-edited entry in the middle")
        << QByteArrayLiteral("localhost")
        << QByteArrayList{"+00000000000A=one", "+00000000000B=two", "+ZZ23456789AA=Bad",
                          "+00000000000C=three"}
        << QByteArrayLiteral("Invalid MAC address \"ZZ23456789AA=Bad\"")
        << QByteArrayList{"00000000000A", "00000000000B"};
    // The name's hex digits never make up for a short MAC part.
    QTest::newRow("MAC part of 11 digits")
        << QByteArrayLiteral("127.0.0.1") << QByteArrayList{"+0123456789A=ABC", "+00000000000C"}
        << QByteArrayLiteral("Invalid MAC address \"0123456789A=ABC\"") << QByteArrayList();
    QTest::newRow("empty host text")
        << QByteArray() << QByteArrayList{"+00000000000A", "+00000000000B"}
        << QByteArrayLiteral("Null Remote Address") << QByteArrayList();
    // Only loopback in the test's namespace.
    QTest::newRow("every interface, none but loopback")
        << QByteArrayLiteral("*") << QByteArrayList{"+00000000000A", "+00000000000B"}
        << QByteArrayLiteral("No network interface to broadcast on") << QByteArrayList();
}

void TestWake::realSends()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArray, error);
    QFETCH(QByteArrayList, received);

    if (host == "*" && !InLoopbackNamespace())
        QSKIP("\"*\" would broadcast on this machine's interfaces: only in a namespace");
    m_receiver.discardPending();
    MachineList list;
    fill(list, entries);
    UdpSender sender;
    QByteArray thrown;
    try {
        wakeTickedEntries(list, WakePlan{sender, m_noOptions, [&] { return host; }});
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    QCOMPARE(thrown, error);

    checkReceived(sender, received);
}

void TestWake::inChunks_data()
{
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<int>("stopAt"); // the stop request's answer turns true on this ask; 0: never
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArrayList>("received");

    const QByteArrayList many = numberedEntries(100);
    QTest::newRow("empty list") << QByteArrayList() << 0 << QByteArray() << QByteArrayList();
    QTest::newRow("several chunks, unchecked skipped")
        << many << 0 << QByteArray() << checkedMacs(many, many.size());
    // Before entry 70, 14 packets into the second chunk: what was built goes.
    QTest::newRow("stopped within a chunk") << many << 70 << QByteArray() << checkedMacs(many, 69);
    // The question comes before the first entry is handled, so an answer of true at once means no
    // packet at all.
    QTest::newRow("stopped before the first entry")
        << many << 1 << QByteArray() << QByteArrayList();

    // The bad entry sits at index 55. Of the 55 before it 18 are unchecked, leaving 37 packets: a
    // full chunk of 32 and five more. Those five must still be sent before the exception leaves
    // the walk.
    QByteArrayList bad = many.mid(0, 60);
    bad.insert(55, QByteArrayLiteral("+ZZ=hand edited"));
    QTest::newRow("bad entry after a full chunk")
        << bad << 0 << QByteArrayLiteral("Invalid MAC address \"ZZ=hand edited\"")
        << checkedMacs(bad, 55);
}

// With an address for host text the packets go a chunk at a time, and still
// exactly as the walk one by one would send them.
void TestWake::inChunks()
{
    QFETCH(QByteArrayList, entries);
    QFETCH(int, stopAt);
    QFETCH(QByteArray, error);
    QFETCH(QByteArrayList, received);

    m_receiver.discardPending();
    MachineList list;
    fill(list, entries);
    UdpSender sender;
    int asks = 0;
    const auto stop = [&] {
        ++asks;
        return stopAt > 0 && asks >= stopAt;
    };
    QByteArray thrown;
    bool whole = false;
    try {
        whole =
            wakeTickedEntries(list, WakePlan{sender, m_noOptions,
                                             [] { return QByteArrayLiteral("127.0.0.1"); }, stop});
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    QCOMPARE(thrown, error);
    QCOMPARE(whole, error.isNull() && stopAt == 0);
    // Asked once before each entry up to where the walk ended.
    if (stopAt > 0)
        QCOMPARE(asks, stopAt);
    else if (error.isNull())
        QCOMPARE(asks, entries.size());

    checkReceived(sender, received);
}

void TestWake::ownTargets_data()
{
    // One string per option, split at blanks: "Port A00000000001 9" sets port 9 for that machine.
    // The MACs are hex, so A00000000027 is entry 39, the last of the 40.
    QTest::addColumn<QByteArrayList>("options"); // "Host|Port|Password MAC value"
    QTest::addColumn<QByteArray>("error");
    // What each receiver got, in order: "MAC" or "MAC+password bytes in hex".
    QTest::addColumn<QByteArrayList>("atPort80");
    QTest::addColumn<QByteArrayList>("atPort9");

    // 40 entries: the first chunk holds datagrams to both ports.
    QTest::newRow("ports and hosts mixed in one chunk")
        << QByteArrayList{"Port A00000000001 9", "Host a00000000002 127.0.0.1",
                          "Port A00000000004 9", "Host A00000000004 localhost",
                          "Port A00000000027 00009"}
        << QByteArray()
        << QByteArrayList{"A00000000000", "A00000000002", "A00000000003", "A00000000005"}
        << QByteArrayList{"A00000000001", "A00000000004", "A00000000027"};
    QTest::newRow("passwords: hex, with separators, dotted quad")
        << QByteArrayList{"Password A00000000000 A1B2C3D4E5F6",
                          "Password A00000000001 a1:b2:c3:d4:e5:f6", "Port A00000000001 9",
                          "Password A00000000002 A1-B2-C3-D4-E5-F6",
                          "Password A00000000003 192.168.1.10"}
        << QByteArray()
        << QByteArrayList{"A00000000000+a1b2c3d4e5f6", "A00000000002+a1b2c3d4e5f6",
                          "A00000000003+c0a8010a", "A00000000004"}
        << QByteArrayList{"A00000000001+a1b2c3d4e5f6"};
    // 65536 is one above the largest port. Entries 0 to 2 are already gathered when entry 3 fails,
    // and each still goes to its own port.
    QTest::newRow("bad port ends the walk after the packets before it")
        << QByteArrayList{"Port A00000000001 9", "Port A00000000003 65536"}
        << QByteArrayLiteral("The port \"65536\" of \"A00000000003=pc 3\" is not a number "
                             "from 1 to 65535")
        << QByteArrayList{"A00000000000", "A00000000002"} << QByteArrayList{"A00000000001"};
    // The text ends in a blank, so splitting yields an empty third part: the port is present but
    // empty. That is an error, not a fall back to the usual port.
    QTest::newRow("empty port")
        << QByteArrayList{"Port A00000000000 "}
        << QByteArrayLiteral("The port \"\" of \"A00000000000=pc 0\" is not a number from 1 to "
                             "65535")
        << QByteArrayList{} << QByteArrayList{};
    // The password itself is not in the message.
    QTest::newRow("bad password")
        << QByteArrayList{"Password A00000000003 A1B2C3D4E5"}
        << QByteArrayLiteral("The SecureOn password of \"A00000000003=pc 3\" is not in a valid "
                             "form")
        << QByteArrayList{"A00000000000", "A00000000001", "A00000000002"} << QByteArrayList{};
    // Entry 0 goes to the common host and is sent before entry 1 fails on its own host, so an
    // error in one machine's target ends the walk for those after it.
    QTest::newRow("own host of every interface, none but loopback")
        << QByteArrayList{"Host A00000000001 *"}
        << QByteArrayLiteral("No network interface to broadcast on")
        << QByteArrayList{"A00000000000"} << QByteArrayList{};
}

// Each machine's packets go to its own host and port, carrying its password;
// one chunk holds datagrams to different targets.
void TestWake::ownTargets()
{
    QFETCH(QByteArrayList, options);
    QFETCH(QByteArray, error);
    QFETCH(QByteArrayList, atPort80);
    QFETCH(QByteArrayList, atPort9);

    for (const QByteArray& option : options) {
        if (option.endsWith(" *") && !InLoopbackNamespace())
            QSKIP("\"*\" would broadcast on this machine's interfaces: only in a namespace");
    }
    QUdpSocket port9;
    QVERIFY(port9.bind(QHostAddress::LocalHost, 9));
    m_receiver.discardPending();
    MachineList list;
    QByteArrayList entries = numberedEntries(40);
    for (QByteArray& entry : entries) {
        if (!entry.startsWith('+'))
            entry.prepend('+');
    }
    fill(list, entries);
    MachineOptions own;
    const QHash<QByteArray, MachineOption> names{{"Host", MachineOption::WakeHost},
                                                 {"Port", MachineOption::Port},
                                                 {"Password", MachineOption::Password}};
    for (const QByteArray& option : options) {
        const QByteArrayList parts = option.split(' ');
        // Read as the file gives it: a key with nothing after '=' is there, empty.
        own.loadValue(names.value(parts[0]), parts[1], parts[2]);
    }
    // Only the first few entries are wanted: the rest go to port 80 unless named.
    UdpSender sender;
    QList<Send> reported;
    WakePlan walk{sender, own, [] { return QByteArrayLiteral("127.0.0.1"); }};
    walk.sent = [&](const QByteArray& mac, const Datagram& datagram) {
        reported.append({QHostAddress(datagram.address).toString().toLatin1() + ':' +
                             QByteArray::number(datagram.port),
                         mac});
    };
    QByteArray thrown;
    try {
        wakeTickedEntries(list, walk);
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    QCOMPARE(thrown, error);

    const auto packetOf = [](const QByteArray& expected) {
        const QByteArrayList parts = expected.split('+');
        return LoopbackReceiver::packetFor(parts[0]) + QByteArray::fromHex(parts.value(1));
    };
    const auto datagrams = m_receiver.sentBefore(sender);
    QVERIFY(datagrams);
    QByteArrayList got80;
    for (const QNetworkDatagram& datagram : *datagrams)
        got80.append(datagram.data());
    // Past the named entries every packet goes to port 80: only the first few are compared.
    QVERIFY(got80.size() >= atPort80.size());
    for (qsizetype i = 0; i < atPort80.size(); ++i)
        QCOMPARE(got80.at(i), packetOf(atPort80.at(i)));
    QByteArrayList got9;
    while (port9.hasPendingDatagrams())
        got9.append(port9.receiveDatagram().data());
    QByteArrayList want9;
    for (const QByteArray& expected : atPort9)
        want9.append(packetOf(expected));
    QCOMPARE(got9, want9);
    // One report per datagram, as received.
    QCOMPARE(reported.size(), got80.size() + got9.size());
    int reported9 = 0;
    for (const Send& send : reported)
        reported9 += send.first == "127.0.0.1:9" ? 1 : send.first == "127.0.0.1:80" ? 0 : 1000;
    QCOMPARE(reported9, got9.size());
}

ARVALE_LOOPBACK_TEST_MAIN(TestWake)
#include "tst_wake.moc"
