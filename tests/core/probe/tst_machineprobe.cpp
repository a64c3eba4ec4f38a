// The probe against real sockets in a loopback-only namespace: an echo
// request where the system admits the user's group to ping sockets, a TCP
// knock where it does not, a neighbour on a veth pair that never answers.
// On Linux the test gives up CAP_NET_RAW first: no probe may need it.
#include "DescriptorLimit.h"
#include "LoopbackNamespace.h"
#include "core/net/InetAddr.h"
#include "core/probe/MachineProbe.h"
#include "core/probe/TcpKnock.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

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

// Machines that answer on loopback with silent neighbours among them: each
// of those holds what it was asked with until its time is up.
struct LongList
{
    Bytes hosts;
    QList<bool> answered;
};

LongList longList(int answering, int silent)
{
    LongList list;
    const int step = (answering + silent) / silent;
    int up = 0;
    for (int i = 0; i < answering + silent; ++i) {
        const bool isSilent = i % step == 0 && i / step < silent;
        list.hosts << (isSilent ? "10.250.0." + QByteArray::number(2 + i / step)
                                : AnsweringLoopbackAddress(up));
        list.answered << !isSilent;
        up += isSilent ? 0 : 1;
    }
    return list;
}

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
        QTest::addColumn<int>("descriptors"); // the soft limit, 0: as it is
        const Bytes mixed{kSilentNeighbour, "127.0.0.1", "127.1", "localhost", "no-such.invalid"};
        // Closed first: a user namespace cannot close ping sockets once opened.
        // A closed port's refusal is the answer of a machine that is up.
        QTest::newRow("no ping socket: TCP knocks")
            << false << mixed << QList<bool>{false, true, true, true, false} << 0 << 4 << 0;
        QTest::newRow("nothing to ask") << false << Bytes{} << QList<bool>{} << 0 << 0 << 0;
        // More machines than fit in flight at once, beside silent ones that
        // hold their sockets to the end: every answer counts.
        const LongList knocks = longList(1000, 20);
        QTest::newRow("TCP knocks, 1,020 machines, 1,024 descriptors")
            << false << knocks.hosts << knocks.answered << 0 << 1020 << 1024;
        QTest::newRow("echo requests")
            << true << mixed << QList<bool>{false, true, true, true, false} << 4 << 0 << 0;
        // More replies than the socket's buffer holds by default.
        const LongList echoes = longList(5000, 20);
        QTest::newRow("echo requests, 5,020 machines")
            << true << echoes.hosts << echoes.answered << 5020 << 0 << 1024;
    }

    void probe()
    {
        QFETCH(bool, echoAdmitted);
        QFETCH(Bytes, hosts);
        QFETCH(QList<bool>, answered);
        QFETCH(int, echoed);
        QFETCH(int, knocked);
        QFETCH(int, descriptors);
#ifdef Q_OS_LINUX
        QVERIFY(AdmitToPingSockets(echoAdmitted));
#else
        // Windows always has IcmpSendEcho.
        if (!echoAdmitted)
            QSKIP("ping sockets are Linux's");
#endif
        std::optional<DescriptorLimit> limit;
        if (descriptors > 0)
            QVERIFY(limit.emplace(descriptors).isValid());
        const MachineProbe::Answers answers = MachineProbe::probe(hosts, kTimeoutMs);
        QCOMPARE(QList<bool>(answers.answered.begin(), answers.answered.end()), answered);
#ifdef Q_OS_WIN
        // No veth pair under Wine: a neighbour has no route, its request
        // cannot go out, and a knock asks instead.
        QCOMPARE(answers.echoed + answers.knocked, echoed + knocked);
        QVERIFY(answers.echoed >= echoed - int(hosts.count() - answered.count(true)));
#else
        QCOMPARE(answers.echoed, echoed);
        QCOMPARE(answers.knocked, knocked);
#endif
    }

    // The knock on its own, as Windows asks where an echo request cannot go
    // out: four sockets a machine, however few descriptors the process may
    // have, and silent neighbours holding theirs to the end.
    void knockOnItsOwn()
    {
        const LongList list = longList(1000, 20);
        std::vector<std::uint32_t> addresses;
        for (const QByteArray& host : list.hosts)
            addresses.push_back(parseInetAddr(host).value());
        const DescriptorLimit limit(64);
        QVERIFY(limit.isValid());
        const std::atomic<bool> never = false;
        const std::vector<bool> answered =
            tcpKnock(addresses, kTimeoutMs, std::chrono::steady_clock::time_point::max(), never);
        QCOMPARE(QList<bool>(answered.begin(), answered.end()), list.answered);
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
