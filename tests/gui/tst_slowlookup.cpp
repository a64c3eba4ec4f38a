// The main window while a wake waits for a host-name lookup that really
// waits: the test's own name server, behind its own resolv.conf, holds its
// answer until the test has used the window in the middle of the wake.
#include "LoopbackReceiver.h"
#include "MainWindowFixture.h"

#include "ResolverNamespace.h"
#include "core/console/Console.h"

#include "core/machines/MachineList.h"
#include "gui/MachineListView.h"
#include "gui/MessageBoxes.h"

#include <QHostAddress>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <atomic>
#include <optional>
#include <thread>
#include <utility>

using Bytes = QList<QByteArray>;

namespace {

// Long enough that no lookup ends before the test lets it; attempts:1 still
// bounds a wait that nobody releases.
const QByteArray kResolvConf = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
const int kLimitMs = 30000;

bool g_isolated = false;
QString g_whyNot;

// ---- a name server that answers when told ----

struct Question
{
    QByteArray name; // lower case, labels joined by dots
    quint16 type = 0;
    int end = 0; // offset just past the question
};

std::optional<Question> questionOf(const QByteArray& query)
{
    if (query.size() < 12 || (query[4] != 0 || query[5] != 1))
        return std::nullopt;
    Question q;
    QList<QByteArray> labels;
    int at = 12;
    for (;;) {
        if (at >= query.size())
            return std::nullopt;
        const int length = quint8(query[at++]);
        if (length == 0)
            break;
        if (length > 63 || at + length > query.size())
            return std::nullopt;
        labels << query.mid(at, length).toLower();
        at += length;
    }
    if (at + 4 > query.size())
        return std::nullopt;
    q.name = labels.join('.');
    q.type = quint16(quint8(query[at]) << 8 | quint8(query[at + 1]));
    q.end = at + 4;
    return q;
}

QByteArray replyTo(const QByteArray& query, const Question& q, bool exists)
{
    const bool withAddress = exists && q.type == 1;
    QByteArray reply = query.left(2);
    reply += char(0x84 | (query[2] & 0x01)); // response, authoritative, recursion as asked
    reply += char(0x80 | (exists ? 0 : 3));  // recursion available; NXDOMAIN when not
    reply += QByteArray("\0\1\0", 3) + char(withAddress ? 1 : 0) + QByteArray(4, '\0');
    reply += query.mid(12, q.end - 12);
    if (withAddress) // the question's name, A, IN, 60 s, 127.0.0.2
        reply += QByteArray("\xC0\x0C\0\1\0\1\0\0\0\x3C\0\4\x7F\0\0\2", 16);
    return reply;
}

// On 127.0.0.1 UDP port 53, in a thread of its own so that it answers while
// the window's thread sits in nested loops. Queries are held until released;
// then, and from then on at once, names under .slow.test get 127.0.0.2 (other
// record types none), refused names and all others NXDOMAIN. Not 127.0.0.1:
// what went to the name and what went to the dotted text must stay apart.
class FakeNameServer
{
public:
    FakeNameServer() : m_socket(new QUdpSocket)
    {
        m_socket->moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::finished, m_socket, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_socket,
            [this] {
                m_bound = m_socket->bind(QHostAddress(QHostAddress::LocalHost), 53);
                QObject::connect(m_socket, &QUdpSocket::readyRead, m_socket,
                                 [this] { takeQueries(); });
            },
            Qt::BlockingQueuedConnection);
    }

    ~FakeNameServer()
    {
        release();
        m_thread.quit();
        m_thread.wait(QDeadlineTimer(kLimitMs));
    }

    bool isBound() const { return m_bound; }

    // Forgets what was asked and keeps the next queries unanswered.
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_holding = true;
        m_asked.clear();
    }

    // Answers every query held; returns once the answers are out.
    void release()
    {
        QMetaObject::invokeMethod(
            m_socket,
            [this] {
                QMutexLocker lock(&m_mutex);
                m_holding = false;
                const QList<QNetworkDatagram> held = std::exchange(m_held, {});
                lock.unlock();
                for (const QNetworkDatagram& query : held)
                    answer(query);
            },
            Qt::BlockingQueuedConnection);
    }

    void refuse(const QByteArray& name)
    {
        QMutexLocker lock(&m_mutex);
        m_refused.insert(name);
    }

    QList<QByteArray> asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    void takeQueries()
    {
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram query = m_socket->receiveDatagram();
            const std::optional<Question> q = questionOf(query.data());
            if (!q)
                continue;
            QMutexLocker lock(&m_mutex);
            m_asked << q->name;
            if (m_holding) {
                m_held << query;
                continue;
            }
            lock.unlock();
            answer(query);
        }
    }

    void answer(const QNetworkDatagram& query)
    {
        const std::optional<Question> q = questionOf(query.data());
        QMutexLocker lock(&m_mutex);
        const bool exists = q->name.endsWith(".slow.test") && !m_refused.contains(q->name);
        lock.unlock();
        m_socket->writeDatagram(query.makeReply(replyTo(query.data(), *q, exists)));
    }

    QThread m_thread;
    QUdpSocket* m_socket; // lives in m_thread
    bool m_bound = false;
    mutable QMutex m_mutex;
    bool m_holding = true;
    QList<QNetworkDatagram> m_held;
    QList<QByteArray> m_asked;
    QSet<QByteArray> m_refused;
};

// ---- the window ----

const QByteArray kServer = "001A2B3C4D5E=Server";
const QByteArray kLab = "00E0AB123456=Lab 2";
const QByteArray kSpare = "A0B1C2D3E4F5=Spare";
// The file each wake starts from: three entries, the first and last ticked;
// and the same file once a click has deleted the first entry.
const QByteArray kStartFile =
    loopbackSettings({kServer, kLab, kSpare}, {"001A2B3C4D5E=1", "A0B1C2D3E4F5=1"});
const QByteArray kAfterDeletion = loopbackSettings({kLab, kSpare}, {"A0B1C2D3E4F5=1"});
const QByteArray kAdded = "0123456789AB=New";
const QByteArray kAfter = "0A0B0C0D0E0F=After";

QString asked(int count)
{
    return QStringLiteral("confirm: 共有 %1 台電腦要喚醒？").arg(count);
}

QString reported(int count)
{
    return QStringLiteral("message: 已經傳送 %1 台電腦喚醒訊息！").arg(count);
}

QStringList shown()
{
    QStringList out;
    for (const MessageBoxes::Record& r : MessageBoxes::history()) {
        const char* kind = r.kind == MessageBoxes::Kind::Confirmation ? "confirm"
                           : r.kind == MessageBoxes::Kind::Error      ? "error"
                                                                      : "message";
        out << QLatin1String(kind) + QStringLiteral(": ") + r.text;
    }
    return out;
}

// Each datagram as the MAC text whose magic packet it is exactly.
QStringList macsOf(const Bytes& datagrams)
{
    QStringList out;
    for (const QByteArray& d : datagrams) {
        const QByteArray mac = d.mid(6, 6).toHex().toUpper();
        out << (d == magicPacketFor(mac)
                    ? QString::fromLatin1(mac)
                    : QStringLiteral("not a magic packet: ") + QString::fromLatin1(d.toHex()));
    }
    return out;
}

QStringList macsOf(std::initializer_list<QByteArray> entries)
{
    QStringList out;
    for (const QByteArray& e : entries)
        out << QString::fromLatin1(e.left(12));
    return out;
}

Bytes takeAll(QUdpSocket& socket)
{
    Bytes datagrams;
    while (socket.hasPendingDatagrams())
        datagrams << socket.receiveDatagram().data();
    return datagrams;
}

Bytes entries(const MachineList& list)
{
    Bytes out;
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text();
    return out;
}

void click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void clickEntry(MachineListView* view, int row)
{
    const QRect box = view->checkBoxRect(row);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(box.right() + 40, box.center().y()));
}

void replaceText(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestSlowLookup : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackReceiver> receiver; // the dotted host text
    QUdpSocket atName;                          // the name's address
    std::unique_ptr<FakeNameServer> names;

public:
    // Namespaces can only be entered while the process has one thread.
    static void initMain()
    {
        g_isolated = EnterResolverNamespace(kResolvConf, &g_whyNot);
        // No box may wait for a click here.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_isolated)
            QSKIP(qPrintable(QStringLiteral("no name server of our own: ") + g_whyNot));
        MessageBoxes::setHeadless(true);
        setApplicationTitle(QStringLiteral("Arvale"));
        receiver = std::make_unique<LoopbackReceiver>();
        QVERIFY2(receiver->bind(), "cannot bind 127.0.0.1 UDP port 80");
        QVERIFY2(atName.bind(QHostAddress(QStringLiteral("127.0.0.2")), 80),
                 "cannot bind 127.0.0.2 UDP port 80");
        names = std::make_unique<FakeNameServer>();
        QVERIFY2(names->isBound(), "cannot bind 127.0.0.1 UDP port 53");
    }

    void init()
    {
        names->hold();
        receiver->take();
        takeAll(atName);
    }

    void cleanup()
    {
        // Nothing may stay waiting for an answer.
        names->release();
        receiver->take();
        takeAll(atName);
    }

    // Started with Server and Spare ticked and a host name in the box; while
    // the lookup for Server's packet waits, the user adds New, deletes Server,
    // ticks all, puts 127.0.0.1 into the box and wakes again.
    void clicksWhileAWakeWaits_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("toDotted");
        QTest::addColumn<QStringList>("toName");
        QTest::addColumn<QStringList>("boxes");

        // The wake button rests while a wake runs: a second press in the
        // middle of it asks nothing and sends nothing.
        const QStringList boxes{asked(2)};
        const QString canceled = QStringLiteral("error: Host Lookup Canceled.");
        // Server's packet goes to the name's address with the answer; the walk
        // then goes on at index 1 of the list as the clicks left it, to the
        // host text of then, so Lab 2, moved to index 0 by the deletion, is
        // passed over. The report keeps the count of before.
        QTest::newRow("answered") << QByteArray("pc.slow.test") << true << macsOf({kSpare, kAdded})
                                  << macsOf({kServer}) << boxes + QStringList{reported(2)};
        QTest::newRow("NXDOMAIN") << QByteArray("gone.slow.test") << false << QStringList()
                                  << QStringList() << boxes + QStringList{canceled};
    }

    void clicksWhileAWakeWaits()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, exists);
        QFETCH(QStringList, toDotted);
        QFETCH(QStringList, toName);
        QFETCH(QStringList, boxes);
        if (!exists)
            names->refuse(name);

        MainWindowFixture w(kStartFile);
        QVERIFY(w.show());
        replaceText(w.edHost(), QString::fromLatin1(name));

        bool inFirstWake = false;
        bool clickedDuringLookup = false;
        // Gone before what it uses when the wake returns without having waited.
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, &during, [&] {
            // However this ends, the first wake gets its answer.
            const auto releaseAtEnd = qScopeGuard([&] { names->release(); });
            QTRY_VERIFY_WITH_TIMEOUT(names->asked().contains(name), kLimitMs);
            QVERIFY(inFirstWake);
            QVERIFY(receiver->take().isEmpty());
            QVERIFY(takeAll(atName).isEmpty());
            QCOMPARE(shown(), QStringList{asked(2)});

            replaceText(w.edMac(), QStringLiteral("0123456789AB"));
            replaceText(w.edName(), QStringLiteral("New"));
            click(w.btInsert());
            clickEntry(w.lbMac(), 0);
            QCOMPARE(w.machines().selectedEntry(), 0);
            click(w.btDelete());
            QCOMPARE(w.readSettings(), kAfterDeletion);
            click(w.btSelectAll());
            replaceText(w.edHost(), QStringLiteral("127.0.0.1"));
            QVERIFY(!w.btWakeUp()->isEnabled());
            click(w.btWakeUp());
            clickedDuringLookup = true;
        });
        during.start(0);
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        inFirstWake = true;
        click(w.btWakeUp());
        inFirstWake = false;
        QVERIFY(clickedDuringLookup);

        QCOMPARE(macsOf(receiver->take()), toDotted);
        QCOMPARE(macsOf(takeAll(atName)), toName);
        QCOMPARE(shown(), boxes);
        QCOMPARE(entries(w.machines()), (Bytes{kLab, kSpare, kAdded}));
        QCOMPARE(w.machines().countCheckedEntries(), 3);
        QCOMPARE(w.session().savedWindow().hostText, QByteArray("127.0.0.1"));
        // What was clicked meanwhile is saved by now, as any change is soon.
        QTRY_VERIFY_WITH_TIMEOUT(
            w.readSettings().contains("\r\n[MacList]\r\n00E0AB123456=Lab 2\r\n"
                                      "A0B1C2D3E4F5=Spare\r\n0123456789AB=New\r\n"
                                      "[CheckList]\r\nA0B1C2D3E4F5=1\r\n00E0AB123456=1\r\n"
                                      "0123456789AB=1\r\n"),
            10000);

        // The window works on.
        MessageBoxes::clearHistory();
        replaceText(w.edMac(), QStringLiteral("0A0B0C0D0E0F"));
        replaceText(w.edName(), QStringLiteral("After"));
        click(w.btInsert());
        click(w.btSelectAll());
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QCOMPARE(shown(), (QStringList{asked(4), reported(4)}));
        QCOMPARE(macsOf(receiver->take()), macsOf({kLab, kSpare, kAdded, kAfter}));
        QVERIFY(takeAll(atName).isEmpty());

        // And what it saves at the end reads back as the list it showed.
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        MainWindowFixture again(w.readSettings());
        QCOMPARE(entries(again.machines()), (Bytes{kLab, kSpare, kAdded, kAfter}));
        QCOMPARE(again.machines().countCheckedEntries(), 4);
    }

    // Closed while a wake waits for its lookup, the window can show no box any
    // more: a failure then goes to standard error only, and the run's exit
    // status tells of it; a wake that goes out ends the run as a close does.
    void windowClosedWhileAWakeWaits_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("toName");
        QTest::addColumn<int>("status");
        // Names of their own: Qt keeps the answers of earlier tests.
        QTest::newRow("NXDOMAIN") << QByteArray("closed-gone.slow.test") << false
                                  << QStringList{asked(2),
                                                 QStringLiteral("error: Host Lookup Canceled.")}
                                  << QStringList() << 1;
        QTest::newRow("answered") << QByteArray("closed-pc.slow.test") << true
                                  << QStringList{asked(2), reported(2)} << macsOf({kServer, kSpare})
                                  << 0;
    }

    void windowClosedWhileAWakeWaits()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, exists);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, toName);
        QFETCH(int, status);
        if (!exists)
            names->refuse(name);

        MainWindowFixture w(kStartFile);
        QVERIFY(w.show());
        replaceText(w.edHost(), QString::fromLatin1(name));

        bool closedDuringLookup = false;
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, &during, [&] {
            const auto releaseAtEnd = qScopeGuard([&] { names->release(); });
            QTRY_VERIFY_WITH_TIMEOUT(names->asked().contains(name), kLimitMs);
            QVERIFY(w->close());
            QVERIFY(w.session().isEndRequested());
            closedDuringLookup = true;
        });
        during.start(0);
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QVERIFY(closedDuringLookup);

        QCOMPARE(shown(), boxes);
        QCOMPARE(macsOf(takeAll(atName)), toName);
        QVERIFY(receiver->take().isEmpty());
        QCOMPARE(w.destroy(), status);
        QVERIFY(w.saveFailure().isEmpty());
        QVERIFY(w.readSettings().contains("Host=" + name + "\r\n"));
    }

    // The status marks' round looks the machines' names up, together, while
    // the user ticks an entry and closes the window: the save at the end
    // comes at once, without the answers. Were it to wait for them, only the
    // watchdog's release would let it go on.
    void windowClosedWhileTheMarksLookUp()
    {
        // The C library asks one name after another for many times the
        // watchdog's time, unless the round asks them together.
        QString reason;
        QVERIFY2(
            ReplaceResolvConf("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n", &reason),
            qPrintable(reason));
        const auto restore = qScopeGuard([] {
            QString ignored;
            ReplaceResolvConf(kResolvConf, &ignored);
        });
        const QByteArray server = "marks-server.slow.test";
        const QByteArray lab = "marks-lab.slow.test";
        MainWindowFixture w(loopbackSettings({kServer, kLab}) + "[IpList]\r\n001A2B3C4D5E=" +
                            server + "\r\n00E0AB123456=" + lab + "\r\n");
        QVERIFY(w.show());
        QTRY_VERIFY_WITH_TIMEOUT(names->asked().contains(server) && names->asked().contains(lab),
                                 kLimitMs);
        QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {},
                          w.lbMac()->checkBoxRect(1).center());
        QVERIFY(w.machines().isEntryChecked(1));
        QVERIFY(w->close());

        QSemaphore saved;
        std::atomic<bool> released = false;
        std::thread watchdog([&] {
            if (!saved.tryAcquire(1, kLimitMs)) {
                released = true;
                names->release();
            }
        });
        const int status = w.destroy();
        saved.release();
        watchdog.join();
        QVERIFY2(!released, "the save waited for the round's lookups");
        QCOMPARE(status, 0);
        QVERIFY(w.saveFailure().isEmpty());
        const QByteArray file = w.readSettings();
        QVERIFY2(file.contains("[CheckList]\r\n001A2B3C4D5E=0\r\n00E0AB123456=1\r\n"),
                 file.constData());
    }

    // A name server that takes every query and answers none: the C library
    // asks it twice and gives up after some seconds. All that time the window
    // takes clicks and typing; then the wake fails as a failed lookup does.
    void clicksWhileTheNameServerIsSilent()
    {
        QUdpSocket silent;
        QVERIFY2(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53),
                 "cannot bind 127.0.0.3 UDP port 53");
        QString reason;
        QVERIFY2(ReplaceResolvConf("nameserver 127.0.0.3\noptions timeout:1 attempts:2\n", &reason),
                 qPrintable(reason));
        const auto restore = qScopeGuard([] {
            QString ignored;
            ReplaceResolvConf(kResolvConf, &ignored);
        });
        const QByteArray name = "silent.slow.test";
        QStringList queried;
        const auto takeQueries = [&] {
            while (silent.hasPendingDatagrams()) {
                const std::optional<Question> q = questionOf(silent.receiveDatagram().data());
                queried << (q ? QString::fromLatin1(q->name) : QStringLiteral("not a query"));
            }
        };

        MainWindowFixture w(kStartFile);
        QVERIFY(w.show());
        replaceText(w.edHost(), QString::fromLatin1(name));

        bool inWake = false;
        bool clickedDuringLookup = false;
        QTimer during;
        during.setSingleShot(true);
        QObject::connect(&during, &QTimer::timeout, &during, [&] {
            // Asked, and nothing shown yet: the lookup is still pending.
            QTRY_VERIFY_WITH_TIMEOUT((takeQueries(), !queried.isEmpty()), kLimitMs);
            QVERIFY(inWake);
            QCOMPARE(shown(), QStringList{asked(2)});

            replaceText(w.edMac(), QStringLiteral("0123456789AB"));
            replaceText(w.edName(), QStringLiteral("New"));
            click(w.btInsert());
            QCOMPARE(entries(w.machines()), (Bytes{kServer, kLab, kSpare, kAdded}));
            clickEntry(w.lbMac(), 0);
            click(w.btDelete());
            QCOMPARE(entries(w.machines()), (Bytes{kLab, kSpare, kAdded}));
            QCOMPARE(w.readSettings(), kAfterDeletion);
            QTest::mouseClick(w.lbMac()->viewport(), Qt::LeftButton, {},
                              w.lbMac()->checkBoxRect(0).center());
            QVERIFY(w.machines().isEntryChecked(0));
            QCOMPARE(shown(), QStringList{asked(2)});
            clickedDuringLookup = true;
        });
        during.start(0);
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        inWake = true;
        click(w.btWakeUp());
        inWake = false;
        QVERIFY(clickedDuringLookup);

        takeQueries();
        QVERIFY2(queried.size() >= 2, qPrintable(queried.join(QLatin1Char(' '))));
        QCOMPARE(QSet<QString>(queried.begin(), queried.end()),
                 QSet<QString>{QString::fromLatin1(name)});
        QCOMPARE(shown(), (QStringList{asked(2), QStringLiteral("error: Host Lookup Canceled.")}));
        QVERIFY(receiver->take().isEmpty());
        QVERIFY(takeAll(atName).isEmpty());
        QCOMPARE(entries(w.machines()), (Bytes{kLab, kSpare, kAdded}));
        QCOMPARE(w.machines().countCheckedEntries(), 2);
        // What was clicked meanwhile is saved by now, as any change is soon.
        QTRY_VERIFY_WITH_TIMEOUT(
            w.readSettings().contains("\r\n[MacList]\r\n00E0AB123456=Lab 2\r\n"
                                      "A0B1C2D3E4F5=Spare\r\n0123456789AB=New\r\n"
                                      "[CheckList]\r\nA0B1C2D3E4F5=1\r\n00E0AB123456=1\r\n"),
            10000);

        // The window works on.
        MessageBoxes::clearHistory();
        replaceText(w.edHost(), QStringLiteral("127.0.0.1"));
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        click(w.btWakeUp());
        QCOMPARE(shown(), (QStringList{asked(2), reported(2)}));
        QCOMPARE(macsOf(receiver->take()), macsOf({kLab, kSpare}));
        w.destroy();
        QVERIFY(w.saveFailure().isEmpty());
        MainWindowFixture again(w.readSettings());
        QCOMPARE(entries(again.machines()), (Bytes{kLab, kSpare, kAdded}));
        QCOMPARE(again.machines().isEntryChecked(0), true);
        QCOMPARE(again.machines().isEntryChecked(1), true);
        QCOMPARE(again.machines().isEntryChecked(2), false);
    }
};

QTEST_MAIN(TestSlowLookup)
#include "tst_slowlookup.moc"
