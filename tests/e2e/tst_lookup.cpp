// A host name in the settings file is looked up the same way whether a MAC
// argument or "/WAKEUP" sends to it: the name server is asked, and a server
// that never answers fails the run as a failed lookup, with nothing sent.
#include "ArvaleRun.h"
#include "ResolverNamespace.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using Bytes = QList<QByteArray>;

namespace {

bool g_isolated = false;
QString g_whyNot;

// The name as a query carries it: each label after its length.
const QByteArray kWireName("\x06silent\x04test", 12);

} // namespace

class TestLookup : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        // One attempt of one second: the server's silence is all this shows.
        g_isolated = EnterResolverNamespace("nameserver 127.0.0.3\noptions timeout:1 attempts:1\n",
                                            &g_whyNot);
    }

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
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
