#include "LoopbackNamespace.h"
#include "LoopbackReceiver.h"
#include "core/list/MachineEntry.h"
#include "core/list/MachineList.h"
#include "core/wake/UdpSender.h"
#include "core/wake/Wake.h"

#include <QTest>
#include <stdexcept>
#include <utility>

namespace {

using Send = std::pair<QByteArray, QByteArray>; // host text, entry text or MAC part

// Entries are written "MAC=name" or a MAC part alone, unchecked, or checked
// after a '+'.
void fill(MachineList& list, const QByteArrayList& entries)
{
    for (const QByteArray& written : entries) {
        const bool checked = written.startsWith('+');
        const QByteArray text = checked ? written.mid(1) : written;
        MachineEntry entry =
            text.contains('=') ? MachineEntry::fromText(text) : MachineEntry{text, {}};
        entry.checked = checked;
        list.appendEntry(entry);
    }
}

// count entries "A0000000000n=pc n", every third one unchecked.
QByteArrayList numberedEntries(int count)
{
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
    QByteArrayList macs;
    for (qsizetype i = 0; i < count && i < entries.size(); ++i) {
        if (entries.at(i).startsWith('+'))
            macs.append(entries.at(i).mid(1, 12));
    }
    return macs;
}

QByteArrayList sentEntries(const QList<Send>& sends)
{
    QByteArrayList texts;
    for (const Send& send : sends)
        texts.append(send.second);
    return texts;
}

} // namespace

class TestWake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void walk_data();
    void walk();
    void hostTextReadPerEntry();
    void listShrinksDuringWalk_data();
    void listShrinksDuringWalk();
    void firstFailureEndsWalk();
    void realSends_data();
    void realSends();
    void inChunks_data();
    void inChunks();

private:
    // What the sender has put out so far: exactly the packets for these
    // MACs, in order.
    void checkReceived(UdpSender& sender, const QByteArrayList& received);

    LoopbackReceiver m_receiver;
};

void TestWake::checkReceived(UdpSender& sender, const QByteArrayList& received)
{
    const auto datagrams = m_receiver.sentBefore(sender);
    QVERIFY(datagrams);
    QCOMPARE(datagrams->size(), received.size());
    for (qsizetype i = 0; i < received.size(); ++i)
        QCOMPARE(datagrams->at(i).data(), LoopbackReceiver::packetFor(received.at(i)));
}

void TestWake::initTestCase()
{
    QVERIFY2(m_receiver.bind(),
             "cannot bind 127.0.0.1 UDP port 80: run as root or in a namespace (unshare -rn)");
}

void TestWake::walk_data()
{
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArrayList>("sent");

    QTest::newRow("empty list") << QByteArrayList() << QByteArrayList();
    QTest::newRow("none checked") << QByteArrayList{"0123456789AA=a", "00000000000B=b"}
                                  << QByteArrayList();
    QTest::newRow("list order, unchecked skipped")
        << QByteArrayList{"+00000000000C=c", "00000000000B=b", "+00000000000A=a", "+0123456789aa"}
        << QByteArrayList{"00000000000C=c", "00000000000A=a", "0123456789aa="};
    QTest::newRow("duplicates sent twice") << QByteArrayList{"+0123456789AA=x", "+0123456789AA=x"}
                                           << QByteArrayList{"0123456789AA=x", "0123456789AA=x"};
    QTest::newRow("whole text, bad ones too")
        << QByteArrayList{"+ZZ=hand edited", "+", "+0123456789AA=a=b"}
        << QByteArrayList{"ZZ=hand edited", "=", "0123456789AA=a=b"};
}

void TestWake::walk()
{
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArrayList, sent);

    MachineList list;
    fill(list, entries);
    QList<Send> sends;
    wakeCheckedEntries(
        list, [] { return QByteArrayLiteral("127.0.0.1"); },
        [&](const QByteArray& host, const MachineEntry& entry) {
            sends.append({host, entry.text()});
        });
    QCOMPARE(sentEntries(sends), sent);
    for (const Send& send : sends)
        QCOMPARE(send.first, QByteArrayLiteral("127.0.0.1"));
}

// A host text changed while a send waits applies to the entries after it.
void TestWake::hostTextReadPerEntry()
{
    MachineList list;
    fill(list, {"+00000000000A", "00000000000B", "+00000000000C", "+00000000000D"});
    QByteArray host = QByteArrayLiteral("first");
    int reads = 0;
    QList<Send> sends;
    wakeCheckedEntries(
        list,
        [&] {
            ++reads;
            return host;
        },
        [&](const QByteArray& hostText, const MachineEntry& entry) {
            sends.append({hostText, entry.mac});
            host = QByteArrayLiteral("after ") + entry.mac;
        });
    const QList<Send> expected{{"first", "00000000000A"},
                               {"after 00000000000A", "00000000000C"},
                               {"after 00000000000C", "00000000000D"}};
    QCOMPARE(sends, expected);
    QCOMPARE(reads, 3);
}

void TestWake::listShrinksDuringWalk_data()
{
    QTest::addColumn<int>("removeFrom"); // -1: the last entry, -2: all, else that index
    QTest::addColumn<QByteArrayList>("sent");

    QTest::newRow("last entry removed per send") << -1 << QByteArrayList{"A", "B"};
    QTest::newRow("list cleared on the first send") << -2 << QByteArrayList{"A"};
    QTest::newRow("first entry removed per send") << 0 << QByteArrayList{"A", "C"};
}

// A handler that runs during a lookup may remove entries; the walk must
// follow the list as it is and never read past its end.
void TestWake::listShrinksDuringWalk()
{
    QFETCH(int, removeFrom);
    QFETCH(QByteArrayList, sent);

    MachineList list;
    fill(list, {"+A", "+B", "+C", "+D"});
    QList<Send> sends;
    wakeCheckedEntries(
        list, [] { return QByteArrayLiteral("127.0.0.1"); },
        [&](const QByteArray& host, const MachineEntry& entry) {
            sends.append({host, entry.mac});
            if (removeFrom == -2)
                list.clearEntries();
            else if (list.entryCount() > 0)
                list.removeEntry(removeFrom == -1 ? list.entryCount() - 1 : removeFrom);
        });
    QCOMPARE(sentEntries(sends), sent);
}

void TestWake::firstFailureEndsWalk()
{
    MachineList list;
    fill(list, {"+A", "B", "+C", "+D", "+E"});
    QByteArrayList attempted;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             wakeCheckedEntries(
                                 list, [] { return QByteArrayLiteral("127.0.0.1"); },
                                 [&](const QByteArray&, const MachineEntry& entry) {
                                     attempted.append(entry.mac);
                                     if (entry.mac == "C")
                                         throw std::runtime_error("Host Lookup Canceled");
                                 }));
    QCOMPARE(attempted, (QByteArrayList{"A", "C"}));
}

void TestWake::realSends_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QByteArrayList>("entries");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QByteArrayList>("received");

    QTest::newRow("all sent") << QByteArrayLiteral("127.0.0.1")
                              << QByteArrayList{"+0123456789AA=Lab", "00000000000B=off",
                                                "+0123456789aa", "+00000000000C=x=y"}
                              << QByteArray()
                              << QByteArrayList{"0123456789AA", "0123456789AA", "00000000000C"};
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
}

void TestWake::realSends()
{
    QFETCH(QByteArray, host);
    QFETCH(QByteArrayList, entries);
    QFETCH(QByteArray, error);
    QFETCH(QByteArrayList, received);

    m_receiver.discardPending();
    MachineList list;
    fill(list, entries);
    UdpSender sender;
    QByteArray thrown;
    try {
        wakeCheckedEntries(
            list, [&] { return host; },
            [&](const QByteArray& hostText, const MachineEntry& entry) {
                sendMagicPacket(sender, hostText, entry);
            });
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
    QTest::newRow("stopped before the first entry")
        << many << 1 << QByteArray() << QByteArrayList();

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
        whole = wakeCheckedEntriesInChunks(list, sender, QByteArrayLiteral("127.0.0.1"), stop);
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

ARVALE_LOOPBACK_TEST_MAIN(TestWake)
#include "tst_wake.moc"
