// "--import-neighbours" with the real executable and the kernel's own table:
// entries made with `ip neigh` on a veth pair inside the test's namespace;
// and the names of an ethers file's addresses, found the same way.
// The hosts file names one address; the name server never answers, so the
// other names wait only as long as the program allows before the address
// stands for itself.
#include "ArvaleRun.h"
#include "ResolverNamespace.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

#include <sys/mount.h>

namespace {

bool g_isolated = false;
QString g_whyNot;

// Any lookup the hosts file cannot answer would wait minutes for this server.
const QByteArray kResolvConf = "nameserver 127.0.0.3\noptions timeout:30 attempts:5\n";

// The reverse query of 10.250.0.3 as it goes on the wire.
const QByteArray kWireName("\x01"
                           "3\x01"
                           "0\x03"
                           "250\x02"
                           "10\x07in-addr\x04"
                           "arpa",
                           24);

bool bindHostsFile(QString* reason)
{
    static QTemporaryFile hosts;
    if (!hosts.open() || hosts.write("127.0.0.1 localhost\n10.250.0.2 alpha.lab\n") < 0 ||
        !hosts.flush()) {
        *reason = QStringLiteral("cannot write a hosts file");
        return false;
    }
    if (mount(QFile::encodeName(hosts.fileName()).constData(), "/etc/hosts", nullptr, MS_BIND,
              nullptr) != 0) {
        *reason = QStringLiteral("cannot mount over /etc/hosts");
        return false;
    }
    return true;
}

bool ip(const QString& arguments, QString* reason)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments.split(QLatin1Char(' ')));
    if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    *reason = QStringLiteral("ip %1: %2")
                  .arg(arguments, QString::fromLocal8Bit(process.readAllStandardError()));
    return false;
}

} // namespace

class TestNeighbours : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        g_isolated = EnterResolverNamespace(kResolvConf, &g_whyNot) && bindHostsFile(&g_whyNot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_isolated)
            QSKIP(qPrintable(g_whyNot));
        // 10.250.0.0/24 only, on a pair that exists inside this namespace alone.
        const QStringList commands{
            QStringLiteral("link add arv0 type veth peer name arv1"),
            QStringLiteral("addr add 10.250.0.1/24 dev arv0"),
            QStringLiteral("link set arv0 up"),
            QStringLiteral("link set arv1 up"),
            QStringLiteral("neigh add 10.250.0.2 lladdr 02:00:00:00:00:02 dev arv0 nud permanent"),
            QStringLiteral("neigh add 10.250.0.3 lladdr 02:00:00:00:00:03 dev arv0 nud stale"),
            QStringLiteral("neigh add 10.250.0.9 lladdr 02:00:00:00:00:09 dev arv0 nud reachable"),
            // None of these is a machine to wake.
            QStringLiteral("neigh add 10.250.0.4 lladdr ff:ff:ff:ff:ff:ff dev arv0 nud permanent"),
            QStringLiteral("neigh add 10.250.0.5 lladdr 01:00:5e:00:00:05 dev arv0 nud permanent"),
            QStringLiteral("neigh add 10.250.0.6 dev arv0 nud incomplete"),
            QStringLiteral("neigh add 10.250.0.7 lladdr 02:00:00:00:00:07 dev arv0 nud failed"),
            QStringLiteral("neigh add 10.250.0.10 lladdr 00:00:00:00:00:00 dev arv0 nud permanent"),
        };
        for (const QString& command : commands) {
            QString reason;
            if (!ip(command, &reason))
                QSKIP(qPrintable(reason));
        }
    }

    void importsExactlyTheMachinesOfTheTable()
    {
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53));
        ArvaleRun arvale;
        // Known already, in another case.
        arvale.writeSettings(loopbackSettings({"020000000009=lab"}, {"020000000009=1"}));

        const auto result = arvale.run({"--import-neighbours"}, ArvaleRun::Display::None);
        QVERIFY2(result.finished, "the run waited for the name server");
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray("2 added, 1 skipped (already in the list)\n"));
        // Each new machine's address goes into [IpList], in the save's own order.
        const QByteArray listed = loopbackSettings(
            {"020000000009=lab", "020000000002=alpha.lab", "020000000003=10.250.0.3"},
            {"020000000009=1", "020000000002=0", "020000000003=0"},
            "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n");
        const QByteArray saved = arvale.readSettings();
        QVERIFY2(saved.startsWith(listed + "[IpList]\r\n"), saved.constData());
        QList<QByteArray> addresses = saved.mid(listed.size() + 10).trimmed().split('\n');
        for (QByteArray& line : addresses)
            line = line.trimmed();
        std::sort(addresses.begin(), addresses.end());
        QCOMPARE(addresses,
                 (QList<QByteArray>{"020000000002=10.250.0.2", "020000000003=10.250.0.3"}));
        QVERIFY(result.datagrams.isEmpty());
        bool asked = false;
        while (silent.hasPendingDatagrams())
            asked = silent.receiveDatagram().data().contains(kWireName) || asked;
        QVERIFY2(asked, "the name server was never asked");
    }

    // An ethers line whose second field is an address: the machine is named
    // by its reverse lookup, or by the address when none answers in time.
    void ethersAddressesNamedAsNeighbours()
    {
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress(QStringLiteral("127.0.0.3")), 53));
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings());
        const QString path = arvale.folder() + QStringLiteral("/ethers");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("02:00:00:00:00:02 10.250.0.2\n"
                           "02:00:00:00:00:03 10.250.0.3\n"
                           "02:00:00:00:00:04 lab-printer\n") > 0);
        file.close();

        const auto result =
            arvale.run({"--import", QFile::encodeName(path)}, ArvaleRun::Display::None);
        QVERIFY2(result.finished, "the run waited for the name server");
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput,
                 QByteArray("3 added, 0 skipped (already in the list), 0 not valid\n"));
        const QByteArray listed = loopbackSettings(
            {"020000000002=alpha.lab", "020000000003=10.250.0.3", "020000000004=lab-printer"},
            {"020000000002=0", "020000000003=0", "020000000004=0"},
            "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n");
        const QByteArray saved = arvale.readSettings();
        QVERIFY2(saved.startsWith(listed + "[IpList]\r\n"), saved.constData());
        QList<QByteArray> addresses = saved.mid(listed.size() + 10).trimmed().split('\n');
        for (QByteArray& line : addresses)
            line = line.trimmed();
        std::sort(addresses.begin(), addresses.end());
        QCOMPARE(addresses,
                 (QList<QByteArray>{"020000000002=10.250.0.2", "020000000003=10.250.0.3"}));
        bool asked = false;
        while (silent.hasPendingDatagrams())
            asked = silent.receiveDatagram().data().contains(kWireName) || asked;
        QVERIFY2(asked, "the name server was never asked");
    }
};

QTEST_GUILESS_MAIN(TestNeighbours)
#include "tst_neighbours.moc"
