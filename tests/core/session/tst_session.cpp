// A run without any window: start-up, the arguments, the wake walk, the
// removal of an entry and the save, on real files and a real socket whose
// datagrams are caught on 127.0.0.1 UDP port 80.
#include "LoopbackNamespace.h"
#include "LoopbackReceiver.h"
#include "MountNamespace.h"
#include "SettingsText.h"
#include "core/machines/MachineList.h"
#include "core/net/SendError.h"
#include "core/net/UdpSender.h"
#include "core/session/BatchArguments.h"
#include "core/session/Session.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using Bytes = QList<QByteArray>;

namespace {

// True only when main entered both namespaces. Only removalThatCannotBeWritten depends on it and
// skips without it; the other tests need no mounts.
bool g_mounts = false;
QString g_whyNoMounts;

// Ticked: 001111111111 and 003333333333; 002222222222 is not.
const Bytes kEntries{"001111111111=One", "002222222222=Two", "003333333333=Three"};
// 002222222222 has no line here at all, rather than a line with =0, so a load also has to treat a
// missing check as unticked.
const Bytes kChecks{"001111111111=1", "003333333333=1"};

// Keeps the order and the repeats of its input, so comparing the result with what the receiver
// took checks the sequence of sends too. An empty list gives an empty list, which lets rows that
// expect silence use the same comparison.
Bytes packets(const Bytes& macs)
{
    Bytes out;
    for (const QByteArray& mac : macs)
        out << magicPacketFor(mac);
    return out;
}

// A temporary folder with an Arvale.ini in it, removed together with the object. The tests declare
// it before their Session, so the session is destroyed first and the folder is there for its whole
// life.
class Folder
{
public:
    explicit Folder(const QByteArray& settings)
    {
        // The file is closed, and so flushed, when the constructor returns, before a session reads
        // it. QVERIFY only returns from the function it stands in, so a failure here ends the
        // whole run with qFatal instead.
        QFile file(settingsPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            qFatal("cannot write the settings file");
    }
    // Nothing creates this program file. The session gets only its path and derives from it the
    // settings file, Arvale.ini in the same folder.
    std::filesystem::path executable() const
    {
        return QFile::encodeName(m_dir.filePath(QStringLiteral("Arvale"))).toStdString();
    }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("Arvale.ini")); }
    // The marker tells a missing or unreadable file from an empty one, which would give an empty
    // array.
    QByteArray settings() const
    {
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

    LoopbackReceiver m_receiver;

private Q_SLOTS:
    // Binds once for all tests. When this function fails, QTest runs none of the others, so no
    // test can take an unbound receiver's silence for "nothing was sent".
    void initTestCase()
    {
        QVERIFY2(m_receiver.bind(), "cannot bind 127.0.0.1:80 (run as root or in unshare -rn)");
    }
    // Runs before each test function and each data row, so a datagram that arrived late in one row
    // is not counted in the next.
    void init() { m_receiver.discardPending(); }

    void startLoadsTheFile()
    {
        Folder folder(loopbackSettings(kEntries, kChecks, "Top=7\r\nLeft=9\r\nMac=00AA\r\n"));
        Session session;
        session.start(folder.executable(), {});
        QCOMPARE(session.settingsPath(), QFile::encodeName(folder.settingsPath()).toStdString());
        QCOMPARE(session.savedWindow().hostText, QByteArray("127.0.0.1"));
        QCOMPARE(session.savedWindow().macText, QByteArray("00AA"));
        QCOMPARE(session.savedWindow().top, 7);
        QCOMPARE(session.savedWindow().left, 9);
        QCOMPARE(session.machines().entryCount(), 3);
        QCOMPARE(session.machines().countCheckedEntries(), 2);
        QVERIFY(!session.isEndRequested());
        // Loading ticked entries must not wake them: without arguments a start sends nothing.
        QVERIFY(m_receiver.take().isEmpty());
    }

    void arguments_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<Bytes>("sent");
        QTest::addColumn<bool>("end");

        QTest::newRow("none") << Bytes() << Bytes() << false;
        QTest::newRow("MAC sent upper-cased")
            << Bytes{"0123456789aa"} << Bytes{"0123456789AA"} << false;
        // Traced: /EXIT only notes the end, the first address sends one packet, /WAKEUP adds the
        // two ticked entries and the last address one more, four packets in all.
        QTest::newRow("left to right; /EXIT first still sends")
            << Bytes{"/EXIT", "0123456789AA", "/WAKEUP", "abcdefABCDEF"}
            << Bytes{"0123456789AA", "001111111111", "003333333333", "ABCDEFABCDEF"} << true;
        // Repeats are not merged: two wake switches send the two ticked entries twice, four
        // packets.
        QTest::newRow("switches in any case, twice")
            << Bytes{"/wakeup", "/Wakeup", "/exit"}
            << Bytes{"001111111111", "003333333333", "001111111111", "003333333333"} << true;
        // Near misses of switches and addresses, each ignored without an error. The last element
        // is given its length of 6 so that the NUL belongs to it; built from the plain literal it
        // would end at the NUL and be the real switch. The one ending in two high bytes is twelve
        // bytes long, so a check of the length alone would let it through.
        QTest::newRow("skipped") << Bytes{"-EXIT",
                                          "EXIT",
                                          "/EXIT:",
                                          "/EXIT ",
                                          " /EXIT",
                                          "/EXITS",
                                          "/WAKEUP:",
                                          "/HELP",
                                          "--help",
                                          "01-23-45-67:89-AA",
                                          "0123456789AAB",
                                          "0123456 789AA",
                                          "0123456789AG",
                                          "0123456789\xA4\xA4",
                                          "",
                                          QByteArray("/EXIT\0", 6)}
                                 << Bytes() << false;
        QTest::newRow("separated forms")
            << Bytes{"01-23-45-67-89-aa", "00:11:11:11:11:11", "abcd.efAB.CDEF"}
            << Bytes{"0123456789AA", "001111111111", "ABCDEFABCDEF"} << false;
        // The middle argument has eleven digits. It is passed over and does not stop the ones
        // behind it.
        QTest::newRow("valid, invalid, wake")
            << Bytes{"0123456789AA", "0123456789A", "/WAKEUP"}
            << Bytes{"0123456789AA", "001111111111", "003333333333"} << false;
    }

    void arguments()
    {
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, sent);
        QFETCH(bool, end);
        Folder folder(loopbackSettings(kEntries, kChecks));
        Session session;
        // Set up before start, because the arguments are handled inside that call and a signal
        // given there would be missed by a later spy.
        QSignalSpy ends(&session, &Session::endRequested);
        session.start(folder.executable(), arguments);
        QCOMPARE(m_receiver.take(), packets(sent));
        QCOMPARE(session.isEndRequested(), end);
        // The signal and the flag have to agree. The number of signals is left open.
        QCOMPARE(ends.isEmpty(), !end);
    }

    // The first failing send ends start-up: nothing after it is done.
    void errorStopsTheArguments_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no address") << QByteArray("0.0.0.0") << QByteArray("Null Remote Address");
        QTest::newRow("no host name")
            << QByteArray("local..host") << QByteArray("Host Lookup Canceled");
    }

    void errorStopsTheArguments()
    {
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, message);
        Folder folder(settingsText(host, kEntries, kChecks));
        Session session;
        try {
            // /WAKEUP fails at its first packet and the exception leaves start, so /EXIT is never
            // reached. That is why no end is requested afterwards, although the switch was given.
            session.start(folder.executable(), {"/WAKEUP", "/EXIT", "0123456789AA"});
            QFAIL("no error");
        } catch (const SendError& e) {
            QCOMPARE(QByteArray(e.what()), message);
        }
        QVERIFY(!session.isEndRequested());
        QVERIFY(m_receiver.take().isEmpty());
    }

    void hasExitSwitch_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<bool>("result");
        QTest::newRow("none") << Bytes() << false;
        QTest::newRow("upper") << Bytes{"/EXIT"} << true;
        QTest::newRow("mixed case, last") << Bytes{"0123456789AA", "/eXit"} << true;
        QTest::newRow("look-alikes") << Bytes{"-EXIT", "EXIT", "/EXIT:", "/EXITS", ""} << false;
    }

    void hasExitSwitch()
    {
        QFETCH(Bytes, arguments);
        QFETCH(bool, result);
        // The leading :: is needed: inside the class the plain name means this test slot, which
        // hides the free function.
        QCOMPARE(::hasExitSwitch(arguments), result);
    }

    // A signal ends a walk at once, even while a lookup waits: the packet
    // waiting for it is not sent, and the arguments after it are not handled;
    // the end is asked for, so the save follows.
    void interruptStopsTheWalk()
    {
        // A name instead of an address, so that sending needs a lookup, during which the timer
        // below can fire.
        Folder folder(settingsText("localhost", kEntries, kChecks));
        Session session;
        // Start runs to its end before the timer is armed, so the interruption can only land in
        // the walk under test.
        session.start(folder.executable(), {});
        // The first send's lookup dispatches events: the interruption comes then.
        QTimer::singleShot(0, &session, &Session::interrupt);
        QVERIFY(!session.runArguments({"/WAKEUP", "0123456789AA"}));
        QVERIFY(m_receiver.take().isEmpty());
        QVERIFY(session.isInterrupted());
        QVERIFY(session.isEndRequested());
        // The interruption is not used up by the walk it stopped: a later walk gives up as well
        // and sends nothing.
        QVERIFY(!session.wakeTickedRounds());
        QVERIFY(m_receiver.take().isEmpty());
    }

    // With an address for host text the walk sends in chunks; an
    // interruption before it still leaves every packet unsent.
    void interruptedBeforeAWalkToAnAddress()
    {
        Folder folder(loopbackSettings(kEntries, kChecks));
        Session session;
        session.start(folder.executable(), {});
        session.interrupt();
        QVERIFY(!session.wakeTickedRounds());
        QVERIFY(m_receiver.take().isEmpty());
    }

    void saveWritesTheSessionsState()
    {
        Folder folder(loopbackSettings(kEntries, kChecks));
        Session session;
        session.start(folder.executable(), {});
        // The arguments are left, then top: 40 and 30 come out as Left=40 and Top=30 in the file
        // below.
        session.setPosition(40, 30);
        session.setHostText("127.0.0.2");
        session.setMacText("00E0AB123456");
        session.setNameText("Lab 2");
        session.machines().appendEntry({"00E0AB123456", "Lab 2"});
        // Index 1 is 002222222222, which had no check line. The save appends new check lines
        // behind the old ones, so the expected order is 001, 003, 002 and then the new entry.
        session.machines().toggleEntryCheck(1);
        session.save();
        QCOMPARE(
            folder.settings(),
            settingsText("127.0.0.2",
                         {"001111111111=One", "002222222222=Two", "003333333333=Three",
                          "00E0AB123456=Lab 2"},
                         {"001111111111=1", "003333333333=1", "002222222222=1", "00E0AB123456=0"},
                         "Top=30\r\nLeft=40\r\nName=Lab 2\r\nMac=00E0AB123456\r\n"));
    }

    // A long save lets events run, and a handler there may save or delete
    // (an import, the delete button). The lock is this process's own: what
    // they ask for is done once the save is, never refused as "locked by
    // another process".
    void askedForDuringASave_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::newRow("another save") << false;
        QTest::newRow("a deletion") << true;
    }

    void askedForDuringASave()
    {
        QFETCH(bool, deletion);
        Bytes entries = kEntries;
        // The addresses run from AA0000000000 to AA000000C34F, each already twelve digits, so no
        // padding is needed. The count makes the save long enough to let events run.
        for (int i = 0; i < 50000; ++i)
            entries << QByteArray::number(0xAA0000000000LL + i, 16).toUpper() + "=pc";
        // The extra section holds the address that the deletion row removes. The check that this
        // address is nowhere in the file therefore covers this section too.
        Folder folder(loopbackSettings(entries, kChecks) +
                      "[HostList]\r\n002222222222=127.0.0.9\r\n");
        Session session;
        session.start(folder.executable(), {});
        // No event loop runs in this test, so the handler can only fire inside the save. Without
        // this flag the test could pass with the handler never called.
        bool ran = false;
        QString error;
        // Exceptions are caught here and kept as text, since they must not pass through Qt's event
        // dispatch.
        QTimer::singleShot(0, &session, [&] {
            ran = true;
            try {
                if (deletion) {
                    session.removeEntry(1);
                } else {
                    session.machines().appendEntry({"00E0AB123456", "Late"});
                    session.save();
                }
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
        });
        session.save();
        QVERIFY(ran);
        QCOMPARE(error, QString());
        // Read as soon as the outer save returns: whatever the handler asked for has to be in the
        // file by then.
        const QByteArray saved = folder.settings();
        if (deletion) {
            QVERIFY(!saved.contains("002222222222"));
            QVERIFY(saved.contains("001111111111=One") && saved.contains("003333333333=1"));
        } else {
            // The line ends on both sides make these matches of whole lines, one for the entry and
            // one for its check, which is 0 for a new entry.
            QVERIFY(saved.contains("\r\n00E0AB123456=Late\r\n"));
            QVERIFY(saved.contains("\r\n00E0AB123456=0\r\n"));
        }
    }

    // The user asked for the entry to go: it leaves the list even when the
    // file cannot be written, and the failure is reported.
    void removalThatCannotBeWritten()
    {
        Folder folder(loopbackSettings(kEntries, kChecks));
        Session session;
        session.start(folder.executable(), {});
        if (!g_mounts)
            QSKIP(qPrintable(g_whyNoMounts));
        const QByteArray before = folder.settings();
        const QString dir = QFileInfo(folder.settingsPath()).absolutePath();
        QString reason;
        // File modes do not hold back root, but a read-only mount does, and it makes the write
        // fail with EROFS.
        QVERIFY2(MountReadOnly(dir, &reason), qPrintable(reason));
        QString message;
        try {
            session.removeEntry(1);
        } catch (const std::runtime_error& e) {
            message = QString::fromLocal8Bit(e.what());
        }
        // Undone before the comparisons, because a failed one returns at once and would leave the
        // folder mounted read-only and impossible to delete.
        QVERIFY(Unmount(dir));
        QCOMPARE(message, QStringLiteral("Unable to write to ") +
                              QDir::toNativeSeparators(folder.settingsPath()) +
                              QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EROFS)));
        // The file still has three entries while the list has two. Three has moved up to index 1.
        QCOMPARE(session.machines().entryCount(), 2);
        QCOMPARE(session.machines().entry(1).text(), QByteArray("003333333333=Three"));
        QCOMPARE(folder.settings(), before);
    }
};

// The namespaces come first: they can only be entered while the process has one thread.
int main(int argc, char** argv)
{
    // If the first call fails the second is not tried, so the reason kept is that of the first
    // failure. A failure does not end the run here: it shows later as a skipped test or as a
    // failed bind. The application object comes after both because creating it may start threads.
    g_mounts = EnterLoopbackNamespace(&g_whyNoMounts) && EnterPrivateMounts(&g_whyNoMounts);
    QCoreApplication app(argc, argv);
    TestSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_session.moc"
