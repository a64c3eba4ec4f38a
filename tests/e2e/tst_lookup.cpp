// A host name in the settings file is looked up the same way whether a MAC
// argument or "/WAKEUP" sends to it: the name server is asked, and a server
// that never answers fails the run as a failed lookup, with nothing sent. A
// signal while it keeps its answer ends the wait at once.
#include "ArvaleRun.h"
#include "ResolverNamespace.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSet>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

using Bytes = QList<QByteArray>;

namespace {

bool g_isolated = false;
QString g_whyNot;

// One attempt of one second: the server's silence is all this shows.
const QByteArray kResolvConf = "nameserver 127.0.0.3\noptions timeout:1 attempts:1\n";

// The name as a query carries it: each label after its length.
const QByteArray kWireName("\x06silent\x04test", 12);

// While it lives, the C library waits for the silent server five times 30 s,
// far longer than any run here may take.
struct PatientResolver
{
    PatientResolver()
    {
        isValid =
            ReplaceResolvConf("nameserver 127.0.0.3\noptions timeout:30 attempts:5\n", &reason);
    }
    ~PatientResolver()
    {
        QString ignored;
        ReplaceResolvConf(kResolvConf, &ignored);
    }
    bool isValid = false;
    QString reason;
};

// The name a query asks for, its labels joined by dots.
QByteArray questionName(const QByteArray& query)
{
    QList<QByteArray> labels;
    for (qsizetype at = 12; at < query.size() && query[at] != 0;) {
        const int length = quint8(query[at]);
        labels << query.mid(at + 1, length);
        at += 1 + length;
    }
    return labels.join('.');
}

} // namespace

class TestLookup : public QObject
{
    Q_OBJECT

public:
    static void initMain() { g_isolated = EnterResolverNamespace(kResolvConf, &g_whyNot); }

private Q_SLOTS:
    void silentNameServer_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::newRow("MAC argument") << Bytes{"0123456789AB", "/EXIT"};
        QTest::newRow("/WAKEUP") << Bytes{"/WAKEUP", "/EXIT"};
    }

    void silentNameServer()
    {
        QFETCH(Bytes, arguments);
        if (!g_isolated)
            QSKIP(qPrintable(g_whyNot));
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53));
        ArvaleRun arvale;
        const QByteArray before =
            settingsText("silent.test", {"001122334455=x"}, {"001122334455=1"});
        arvale.writeSettings(before);
        const auto result = arvale.run(arguments, ArvaleRun::Display::None);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError, QByteArray("Arvale: Host Lookup Canceled.\n"));
        QVERIFY(result.datagrams.isEmpty());
        QCOMPARE(arvale.readSettings(), before);
        bool asked = false;
        while (silent.hasPendingDatagrams())
            asked = silent.receiveDatagram().data().contains(kWireName) || asked;
        QVERIFY2(asked, "the name server was never asked");
    }

    // The C library would wait minutes for this server; the run ends as for
    // any signal, with the save, while the lookup still waits.
    void signalWhileTheLookupWaits_data() { silentNameServer_data(); }

    void signalWhileTheLookupWaits()
    {
        QFETCH(Bytes, arguments);
        if (!g_isolated)
            QSKIP(qPrintable(g_whyNot));
        const PatientResolver patient;
        QVERIFY2(patient.isValid, qPrintable(patient.reason));
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53));
        ArvaleRun arvale;
        arvale.writeSettings(settingsText("silent.test", {"001122334455=x"}, {"001122334455=1"}));
        const ArvaleRun::Process pid = arvale.start(arguments, ArvaleRun::Display::None);
        const bool asked = QTest::qWaitFor([&] { return silent.hasPendingDatagrams(); }, 30000);
        kill(pid, asked ? SIGTERM : SIGKILL);
        QVERIFY2(asked, "the name server was never asked");
        const ArvaleRun::Result result = arvale.wait(pid, 60000);
        QVERIFY2(result.finished, "the run waited for the lookup");
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError,
                 QByteArray("Arvale: ended by a signal before all arguments were handled\n"));
        QCOMPARE(arvale.readSettings(),
                 settingsText("silent.test", {"001122334455=x"}, {"001122334455=1"},
                              "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n"));
    }

    // "/WAIT" over machines known by name while the name server never
    // answers: their lookups go out together, a few at a time, and neither
    // the limit nor a signal waits for them. The C library would wait minutes.
    void waitOverSilentNames_data()
    {
        QTest::addColumn<bool>("signal");
        QTest::newRow("the limit") << false;
        QTest::newRow("SIGTERM") << true;
    }

    void waitOverSilentNames()
    {
        QFETCH(bool, signal);
        if (!g_isolated)
            QSKIP(qPrintable(g_whyNot));
        const PatientResolver patient;
        QVERIFY2(patient.isValid, qPrintable(patient.reason));
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53));
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 80));
        constexpr int kCount = 20;
        Bytes macs;
        Bytes checks;
        QByteArray addresses = "[IpList]\r\n";
        for (int i = 0; i < kCount; ++i) {
            const QByteArray mac = "0011223344" + QByteArray::number(i + 16, 16).toUpper();
            macs << mac + "=pc";
            checks << mac + "=1";
            addresses += mac + "=pc" + QByteArray::number(i) + ".silent.test\r\n";
        }
        const QByteArray settings = loopbackSettings(macs, checks) + addresses;
        ArvaleRun arvale;
        arvale.writeSettings(settings);
        const ArvaleRun::Process pid =
            arvale.start({"/WAKEUP", "/WAIT:3", "/EXIT"}, ArvaleRun::Display::None);
        if (signal) {
            const bool asked = QTest::qWaitFor([&] { return silent.hasPendingDatagrams(); }, 30000);
            kill(pid, asked ? SIGTERM : SIGKILL);
            QVERIFY2(asked, "the name server was never asked");
        }
        const ArvaleRun::Result result = arvale.wait(pid, 60000);
        QVERIFY2(result.finished, "the run waited for the lookups");
        QVERIFY2(!result.crashed, result.standardError.constData());
        QSet<QByteArray> asked;
        while (silent.hasPendingDatagrams())
            asked.insert(questionName(silent.receiveDatagram().data()));
        if (signal) {
            QCOMPARE(result.exitCode, 1);
            QCOMPARE(result.standardError,
                     QByteArray("Arvale: ended by a signal before all arguments were handled\n"));
        } else {
            QCOMPARE(result.exitCode, 2);
            QCOMPARE(result.standardError.count("did not answer within 3 s\n"), kCount);
            // Together, but not all at once.
            QVERIFY2(asked.size() > 1 && asked.size() < kCount,
                     QByteArray::number(asked.size()).constData());
        }
        int woken = 0;
        while (receiver.hasPendingDatagrams())
            woken += receiver.receiveDatagram().data().size() == 102 ? 1 : 0;
        QCOMPARE(woken, kCount);
        QCOMPARE(arvale.readSettings(), ArvaleRun::savedAfterExit(settings));
    }
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
