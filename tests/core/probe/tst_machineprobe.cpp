// The probe against real sockets in a loopback-only namespace: an echo
// request where the system admits the user's group to ping sockets, a TCP
// knock where it does not, a neighbour on a veth pair that never answers.
// On Linux the test gives up CAP_NET_RAW first: no probe may need it.
#include "LoopbackNamespace.h"
#include "core/probe/MachineProbe.h"

#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/capability.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

using Bytes = QList<QByteArray>;

namespace {

constexpr int kTimeoutMs = 1000;

#ifdef Q_OS_LINUX
// Out of the bounding, permitted and effective sets: neither this process
// nor anything it starts can open a raw socket again.
bool dropRawSockets()
{
    if (prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    const unsigned bit = 1u << (CAP_NET_RAW % 32);
    data[CAP_NET_RAW / 32].effective &= ~bit;
    data[CAP_NET_RAW / 32].permitted &= ~bit;
    data[CAP_NET_RAW / 32].inheritable &= ~bit;
    return syscall(SYS_capset, &header, data) == 0;
}

#endif

} // namespace

class TestMachineProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(InLoopbackNamespace(), "the probe sends; it needs a loopback-only namespace");
#ifdef Q_OS_LINUX
        QVERIFY(dropRawSockets());
        const int raw = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        QCOMPARE(raw, -1);
        QCOMPARE(errno, EPERM);
        QString reason;
        QVERIFY2(AddSilentNeighbour(&reason), qPrintable(reason));
#endif
    }

    void probe_data()
    {
        QTest::addColumn<bool>("echoAdmitted");
        QTest::addColumn<Bytes>("hosts");
        QTest::addColumn<QList<bool>>("answered");
        QTest::addColumn<int>("echoed");
        QTest::addColumn<int>("knocked");
        const Bytes mixed{kSilentNeighbour, "127.0.0.1", "127.1", "localhost", "no-such.invalid"};
        // Closed first: a user namespace cannot close ping sockets once opened.
        // A closed port's refusal is the answer of a machine that is up.
        QTest::newRow("no ping socket: TCP knocks")
            << false << mixed << QList<bool>{false, true, true, true, false} << 0 << 4;
        QTest::newRow("nothing to ask") << false << Bytes{} << QList<bool>{} << 0 << 0;
        QTest::newRow("echo requests")
            << true << mixed << QList<bool>{false, true, true, true, false} << 4 << 0;
    }

    void probe()
    {
        QFETCH(bool, echoAdmitted);
        QFETCH(Bytes, hosts);
        QFETCH(QList<bool>, answered);
        QFETCH(int, echoed);
        QFETCH(int, knocked);
#ifdef Q_OS_LINUX
        QVERIFY(AdmitToPingSockets(echoAdmitted));
#else
        // Windows always has IcmpSendEcho.
        if (!echoAdmitted)
            QSKIP("ping sockets are Linux's");
#endif
        const MachineProbe::Answers answers = MachineProbe::probe(hosts, kTimeoutMs);
        QCOMPARE(QList<bool>(answers.answered.begin(), answers.answered.end()), answered);
#ifdef Q_OS_WIN
        // No veth pair under Wine: the neighbour has no route, its request
        // cannot go out, and a knock asks instead.
        QCOMPARE(answers.echoed + answers.knocked, echoed + knocked);
        QVERIFY(answers.echoed >= echoed - 1);
#else
        QCOMPARE(answers.echoed, echoed);
        QCOMPARE(answers.knocked, knocked);
#endif
    }

    // A round in a thread of its own reports in the caller's; one at a time.
    void roundInItsOwnThread()
    {
        MachineProbe probe;
        QSignalSpy finished(&probe, &MachineProbe::finished);
        const Bytes hosts{"127.0.0.1", kSilentNeighbour};
        QVERIFY(probe.start(hosts, kTimeoutMs));
        QVERIFY(probe.isRunning());
        QVERIFY(!probe.start(hosts, kTimeoutMs));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.first().at(0).value<Bytes>(), hosts);
        QCOMPARE(finished.first().at(1).value<QList<bool>>(), (QList<bool>{true, false}));
        QVERIFY(!probe.isRunning());
        QCOMPARE(probe.roundCount(), 1);
        QCOMPARE(probe.hostCount(), 2);
    }

    // Closing a window mid-round must not leave a thread behind.
    void destroyedDuringARound()
    {
        auto probe = std::make_unique<MachineProbe>();
        QVERIFY(probe->start({kSilentNeighbour}, kTimeoutMs));
        probe.reset();
    }
};

ARVALE_LOOPBACK_TEST_MAIN(TestMachineProbe)
#include "tst_machineprobe.moc"
