// "--listen" of the real executable: packets from another run of the program
// and from a plain socket on loopback, the lines it prints and the names in
// them, ports it cannot have, floods, output that fails, and its end.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUdpSocket>

#ifndef Q_OS_WIN
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Bytes = QList<QByteArray>;

namespace {

// Ports no other test uses.
constexpr quint16 kPort = 4000;
// In takenPorts this port stays free while kPort is held, so the listener has one port left to
// receive on.
constexpr quint16 kOtherPort = 4001;
constexpr quint16 kThirdPort = 4003;

// Callers wait here before they send: a UDP datagram that arrives before the port is bound is lost
// and not sent again. Returns false if the text has not appeared on standard error within 30
// seconds.
bool waitUntilListening(const ArvaleRun& arvale)
{
    return QTest::qWaitFor(
        [&] { return arvale.standardErrorSoFar().contains("listening on UDP port"); }, 30000);
}

// Splitting "a\nb\n" gives "a", "b" and an empty piece after the last newline; dropping empty
// pieces leaves the count at 2. Blank lines in the output therefore go unnoticed.
Bytes outputLines(const ArvaleRun& arvale)
{
    Bytes lines = arvale.standardOutputSoFar().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// Succeeds with count lines or more, so a test that needs an exact number compares the size again
// after the listener has stopped.
bool waitForLines(const ArvaleRun& arvale, int count)
{
    return QTest::qWaitFor([&] { return outputLines(arvale).size() >= count; }, 30000);
}

// The line without its leading local time, which is checked for its form.
QByteArray withoutTime(const QByteArray& line)
{
    // The form takes 10 characters for the date, a space, 8 for the time and a space, 20 in all,
    // which is the length cut off below. Digits are checked but not their range.
    static const QRegularExpression time(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    // Latin-1 turns each byte into one character, so a name in any 8-bit encoding cannot upset the
    // match.
    const QString text = QString::fromLatin1(line);
    // The changed text matches none of the expected lines, so the caller's comparison fails and
    // shows the offending line.
    if (!time.match(text).hasMatch())
        return "no time: " + line;
    return line.mid(20);
}

// SIGTERM on POSIX; Windows has no such signal, so the test ends it itself.
ArvaleRun::Result stop(const ArvaleRun& arvale, ArvaleRun::Process process)
{
#ifdef Q_OS_WIN
    return arvale.wait(process, 0);
#else
    ::kill(process, SIGTERM);
    // The program gets to end by itself here, which is why the exit code can be checked on POSIX.
    return arvale.wait(process);
#endif
}

bool sendTo(QUdpSocket& socket, quint16 port, const QByteArray& datagram)
{
    return socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port) ==
           datagram.size();
}

#ifdef Q_OS_LINUX
// The magic packet of the n-th datagram of a flood: its number is its MAC.
QByteArray numberedPacket(int n)
{
    return magicPacketFor(QByteArray::number(n, 16).rightJustified(12, '0'));
}

// What the kernel counts as dropped for the socket bound to the port
// (/proc/net/udp of the test's namespace); nothing when there is none.
std::optional<qint64> kernelDrops(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray local = ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 13 && fields[1].endsWith(local))
            return fields.last().toLongLong();
    }
    return std::nullopt;
}

// A flood's lines read back: every datagram either printed, in the order
// sent, or counted in a "lost" line where it is missing.
struct FloodAccount
{
    qint64 printed = 0;
    qint64 lost = 0;
    QByteArray fault; // the first line out of place

    static FloodAccount of(const Bytes& lines)
    {
        static const QRegularExpression lostLine(
            QStringLiteral("^(\\d+) datagrams? lost to port 4000$"));
        FloodAccount account;
        qint64 next = 0;
        for (const QByteArray& line : lines) {
            const QRegularExpressionMatch match = lostLine.match(QString::fromLatin1(line));
            if (match.hasMatch()) {
                const qint64 count = match.captured(1).toLongLong();
                account.lost += count;
                next += count;
                continue;
            }
            bool isNumber = false;
            const qint64 n = line.mid(line.lastIndexOf(' ') + 1).toLongLong(&isNumber, 16);
            if (!isNumber || n != next) {
                if (account.fault.isEmpty())
                    account.fault = "expected datagram " + QByteArray::number(next) + ": " + line;
                next = isNumber ? n : next;
            }
            ++next;
            ++account.printed;
        }
        return account;
    }
};
#endif

} // namespace

class TestListen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip all the test functions, so nothing is sent
        // outside such a namespace.
        QVERIFY2(InLoopbackNamespace(), "these tests send; they need a loopback-only namespace");
    }

    // Every kind of line: a packet of another run (port 80) named from the
    // list, packets of a plain socket with a 4- and 6-byte password, and
    // a datagram that is none. The settings file stays as it was.
    void printsEveryDatagram()
    {
        // Kept in a variable because the file is compared with these bytes at the end.
        const QByteArray settings =
            loopbackSettings({"0123456789AA=Office PC", "00E04C001122=lab"}, {});
        ArvaleRun listener;
        listener.writeSettings(settings);
        // Port 4000 takes the plain socket's datagrams and port 80 those of the second run, which
        // is given no port.
        const ArvaleRun::Process process =
            listener.start({"--listen", QByteArray::number(kPort), "80"});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());

        ArvaleRun sender;
        sender.writeSettings(loopbackSettings());
        const ArvaleRun::Result sent = sender.wait(sender.start({"0123456789aa", "/EXIT"}));
        QCOMPARE(sent.exitCode, 0);
        // Waiting for the line after each send ties lines[0] to lines[4] to the order of sending;
        // datagrams on different ports could otherwise be printed in another order.
        QVERIFY(waitForLines(listener, 1));

        QUdpSocket socket;
        // Port 0 lets the system choose a free port. Binding before the first send makes the
        // number known for the expected lines.
        QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
        const QByteArray port = QByteArray::number(socket.localPort());
        QVERIFY(sendTo(socket, kPort, magicPacketFor("00e04c001122") + "\x01\x02\xAB\xCD"));
        QVERIFY(waitForLines(listener, 2));
        // This password begins with a zero byte, at which a plain string literal would end, hence
        // fromHex. The address is not in the list, so the line carries no quoted name.
        QVERIFY(sendTo(socket, kPort,
                       magicPacketFor("AABBCCDDEEFF") + QByteArray::fromHex("001122334455")));
        QVERIFY(waitForLines(listener, 3));
        QVERIFY(sendTo(socket, kPort, "hello"));
        QVERIFY(waitForLines(listener, 4));
        // Truncated, and a copy that differs: neither is a magic packet.
        QByteArray broken = magicPacketFor("0123456789AA");
        // A magic packet is 6 bytes of FF and 16 copies of the address, 6 + 16 * 6 = 102 bytes.
        // Offset 100 is the fifth byte of the last copy (96 to 101), so 89 becomes 00 while the
        // length stays right.
        broken[100] = 0;
        QVERIFY(sendTo(socket, kPort, broken));
        QVERIFY(waitForLines(listener, 5));

        const ArvaleRun::Result result = stop(listener, process);
        // Read after the stop, so that a line printed late or twice also counts against the exact
        // size.
        const Bytes lines = outputLines(listener);
        QCOMPARE(lines.size(), 5);
        // The other run's source port is not known here, so the text before and after it is
        // checked separately.
        QVERIFY2(withoutTime(lines[0]).startsWith("from 127.0.0.1:"), lines[0].constData());
        QVERIFY2(withoutTime(lines[0]).endsWith(" to port 80: 0123456789AA \"Office PC\""),
                 lines[0].constData());
        QCOMPARE(withoutTime(lines[1]),
                 "from 127.0.0.1:" + port +
                     " to port 4000: 00E04C001122 \"lab\" password 01-02-AB-CD");
        QCOMPARE(withoutTime(lines[2]),
                 "from 127.0.0.1:" + port +
                     " to port 4000: AABBCCDDEEFF password 00-11-22-33-44-55");
        QCOMPARE(withoutTime(lines[3]),
                 "from 127.0.0.1:" + port + " to port 4000: not a magic packet (5 bytes)");
        QCOMPARE(withoutTime(lines[4]),
                 "from 127.0.0.1:" + port + " to port 4000: not a magic packet (102 bytes)");
        QCOMPARE(listener.readSettings(), settings);
#ifndef Q_OS_WIN
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
#endif
    }

    // A port is read as [PortList] reads it: leading zeros are no digits.
    void portWithLeadingZeros()
    {
        ArvaleRun listener;
        const ArvaleRun::Process process =
            listener.start({"--listen", "00000" + QByteArray::number(kPort)});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QHostAddress::LocalHost), 0));
        QVERIFY(sendTo(socket, kPort, magicPacketFor("0123456789AA")));
        QVERIFY(waitForLines(listener, 1));
        stop(listener, process);
        const Bytes lines = outputLines(listener);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(" to port 4000: 0123456789AA"), lines[0].constData());
    }

    // Without ports it listens on 7, 9 and 80.
    void defaultPorts()
    {
        ArvaleRun listener;
        const ArvaleRun::Process process = listener.start({"--listen"});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        // The space after 80 makes sure that the list ends there: "80, 81" would not match.
        QVERIFY(listener.standardErrorSoFar().contains("port 7, 9, 80 "));
        QUdpSocket socket;
        for (const quint16 port : {7, 9, 80})
            QVERIFY(sendTo(socket, port, magicPacketFor("0123456789AA")));
        QVERIFY(waitForLines(listener, 3));
        stop(listener, process);
        const Bytes lines = outputLines(listener);
        QCOMPARE(lines.size(), 3);
        // The three lines may come in any order, as they differ in time and ports but not in their
        // end. Without a list no name follows the address.
        for (const QByteArray& line : lines)
            QVERIFY2(line.endsWith(": 0123456789AA"), line.constData());
    }

#ifndef Q_OS_WIN
    void endsBySignalWithoutWriting_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP, the session's end") << int(SIGHUP);
    }

    void endsBySignalWithoutWriting()
    {
        QFETCH(int, signal);
        ArvaleRun listener;
        const ArvaleRun::Process process = listener.start({"--listen", "4002"});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        ::kill(process, signal);
        const ArvaleRun::Result result = listener.wait(process);
        QVERIFY(result.finished);
        // The default action of each of these signals is to kill the process, so a normal end with
        // status 0 shows that the program handles them.
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!QFile::exists(listener.settingsPath()));
    }
#endif

    // A port another socket holds is reported and the others still receive;
    // with none left it ends with status 1.
    void takenPorts()
    {
        QUdpSocket holder;
        // Held until the test function returns, because the second listener below must find this
        // port taken as well.
        QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), kPort));

        ArvaleRun listener;
        const ArvaleRun::Process process =
            listener.start({"--listen", QByteArray::number(kPort), QByteArray::number(kOtherPort)});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        QVERIFY2(listener.standardErrorSoFar().contains(": Unable to listen on UDP port 4000: "),
                 listener.standardErrorSoFar().constData());
        // The number directly after "port" shows that 4000 is not listed among the ports in use.
        QVERIFY(listener.standardErrorSoFar().contains("listening on UDP port 4001 of"));
        QUdpSocket socket;
        QVERIFY(sendTo(socket, kOtherPort, magicPacketFor("0123456789AA")));
        QVERIFY(waitForLines(listener, 1));
        stop(listener, process);

        // Another port: Wine lets a killed process's port go only a while later.
        QUdpSocket otherHolder;
        QVERIFY(otherHolder.bind(QHostAddress(QHostAddress::AnyIPv4), kThirdPort));
        ArvaleRun none;
        // run() and not start(): with no port to listen on, the program has to end without a
        // signal.
        const ArvaleRun::Result result =
            none.run({"--listen", QByteArray::number(kPort), QByteArray::number(kThirdPort)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError.count("Unable to listen on UDP port"), 2);
        QVERIFY(result.standardOutput.isEmpty());
    }

    // A MAC is named by the first entry that begins with it, as a wake
    // sends for the first; the name's bytes are printed as they are, but for
    // the control characters that would drive the terminal.
    void namesFromTheList_data()
    {
        QTest::addColumn<Bytes>("entries");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("the first entry of the MAC")
            << Bytes{"001A2B3C4D5E=first", "001a2b3c4d5e-old=second", "001A2B3C4D5E-x=third"}
            << QByteArray("001A2B3C4D5E \"first\"");
        QTest::newRow("a title and a clear")
            << Bytes{"001A2B3C4D5E=\x1b]0;owned\x07\x1b[2J\x1b[3J"}
            << QByteArray("001A2B3C4D5E \"\\x1b]0;owned\\x07\\x1b[2J\\x1b[3J\"");
#ifndef Q_OS_WIN
        QTest::newRow("C1 controls in UTF-8")
            << Bytes{"001A2B3C4D5E=a\xC2\x9B"
                     "2J\xC2\x9D"
                     "0;x\xC2\x9C"}
            << QByteArray("001A2B3C4D5E \"a\\x9b2J\\x9d0;x\\x9c\"");
        QTest::newRow("bytes UTF-8 cannot read")
            << Bytes{"001A2B3C4D5E=\xB9\xEA\xC5\xE7 \x9B"}
            << QByteArray("001A2B3C4D5E \"\xB9\xEA\xC5\xE7 \x9B\"");
#endif
        QTest::newRow("placeholders") << Bytes{"001A2B3C4D5E=%1 %2 %3 %4 %5"}
                                      << QByteArray("001A2B3C4D5E \"%1 %2 %3 %4 %5\"");
    }

    void namesFromTheList()
    {
        QFETCH(Bytes, entries);
        QFETCH(QByteArray, shown);
        ArvaleRun listener;
        listener.writeSettings(loopbackSettings(entries, {}));
        const ArvaleRun::Process process = listener.start({"--listen", QByteArray::number(kPort)});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        QUdpSocket socket;
        QVERIFY(sendTo(socket, kPort, magicPacketFor("001A2B3C4D5E") + "\x1b[2J"));
        QVERIFY(waitForLines(listener, 1));
        stop(listener, process);
        const Bytes lines = outputLines(listener);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].endsWith(": " + shown + " password 1B-5B-32-4A"), lines[0].constData());
    }

#ifdef Q_OS_LINUX
    // Lines nobody can read are no listening: with its standard output gone
    // the listener says so and ends with status 1. A pipe whose reader went
    // (`| head -n 1`) ends it at once, without another datagram; a full disk
    // at the next line.
    void endsWhenOutputFails_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("pipe whose reader has gone") << false << QByteArray("Broken pipe");
        QTest::newRow("full device") << true << QByteArray("No space left on device");
    }

    void endsWhenOutputFails()
    {
        QFETCH(bool, full);
        QFETCH(QByteArray, reason);
        ArvaleRun copy;
        copy.writeSettings(loopbackSettings({"0123456789AA=Office PC"}, {}));
        QProcess listener;
        if (full) {
            listener.setStandardOutputFile(QStringLiteral("/dev/full"));
            listener.start(copy.executablePath(),
                           {QStringLiteral("--listen"), QString::number(kPort)});
        } else {
            // `Arvale --listen | head -n 1`, with the listener as the process.
            listener.start(QStringLiteral("bash"),
                           {QStringLiteral("-c"),
                            QStringLiteral("exec \"$0\" --listen %1 > >(head -n 1)").arg(kPort),
                            copy.executablePath()});
        }
        QVERIFY2(listener.waitForStarted(), qPrintable(listener.errorString()));
        QByteArray errors;
        QVERIFY(QTest::qWaitFor(
            [&] {
                errors += listener.readAllStandardError();
                return errors.contains("listening on UDP port");
            },
            30000));
        QUdpSocket socket;
        QVERIFY(sendTo(socket, kPort, magicPacketFor("0123456789AA")));
        const bool ended = listener.waitForFinished(30000);
        if (!ended)
            listener.kill();
        errors += listener.readAllStandardError();
        QVERIFY2(ended, errors.constData());
        QCOMPARE(listener.exitStatus(), QProcess::NormalExit);
        QCOMPARE(listener.exitCode(), 1);
        if (!full) {
            QVERIFY(QTest::qWaitFor([&] { return listener.canReadLine(); }, 30000));
            QVERIFY(listener.readLine().endsWith(": 0123456789AA \"Office PC\"\n"));
        }
        QVERIFY2(errors.contains(": Unable to write to standard output: " + reason + '\n'),
                 errors.constData());
        QCOMPARE(errors.count("Unable to write"), 1);
    }

    // A flood loses nothing without a word: every datagram sent is either
    // printed or counted in a line "N datagrams lost" that stands where they
    // are missing. Stopped, the listener lets the kernel fill its buffer and
    // drop the rest; running, it reads while the flood comes in.
    void countsWhatTheKernelDrops_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("while stopped") << true;
        QTest::newRow("at full speed") << false;
    }

    void countsWhatTheKernelDrops()
    {
        QFETCH(bool, stopped);
        ArvaleRun listener;
        const ArvaleRun::Process process = listener.start({"--listen", QByteArray::number(kPort)});
        // Whatever fails below, the listener goes on and then ends.
        auto ended = qScopeGuard([&] {
            ::kill(process, SIGCONT);
            stop(listener, process);
        });
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        QUdpSocket socket;
        qint64 sent = 0;
        if (stopped) {
            QCOMPARE(::kill(process, SIGSTOP), 0);
            // Until the kernel has dropped a thousand, whatever its buffer.
            while (kernelDrops(kPort).value_or(0) < 1000 && sent < 10'000'000) {
                for (int i = 0; i < 1000; ++i, ++sent)
                    QVERIFY(sendTo(socket, kPort, numberedPacket(int(sent))));
            }
            QCOMPARE(::kill(process, SIGCONT), 0);
        } else {
            for (; sent < 200'000; ++sent)
                QVERIFY(sendTo(socket, kPort, numberedPacket(int(sent))));
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                const FloodAccount account = FloodAccount::of(outputLines(listener));
                return account.printed + account.lost >= sent;
            },
            60000));
        const std::optional<qint64> dropped = kernelDrops(kPort);
        ended.dismiss();
        stop(listener, process);
        const FloodAccount account = FloodAccount::of(outputLines(listener));
        QVERIFY2(account.fault.isEmpty(), account.fault.constData());
        QCOMPARE(account.printed + account.lost, sent);
        QCOMPARE(account.lost, dropped.value_or(-1));
        if (stopped)
            QVERIFY(account.lost >= 1000);
        qInfo("%lld sent, %lld printed, %lld lost", sent, account.printed, account.lost);
    }

    // A pipe that another program made non-blocking is full, not gone, while
    // its reader is slow: the listener waits for room, and every line arrives.
    void waitsForAFullNonBlockingPipe()
    {
        ArvaleRun copy;
        int ends[2];
        QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        const QByteArray program = QFile::encodeName(copy.executablePath());
        const QByteArray port = QByteArray::number(kPort);
        QByteArray listen = "--listen";
        char* argv[] = {const_cast<char*>(program.constData()), listen.data(),
                        const_cast<char*>(port.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int spawned =
            posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        QCOMPARE(spawned, 0);
        auto ended = qScopeGuard([&] {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
            ::close(ends[0]);
        });
        QByteArray output;
        const auto readAll = [&] {
            char buffer[65536];
            for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
                output.append(buffer, n);
        };
        // Listening once a datagram gives a line.
        QUdpSocket socket;
        QVERIFY(QTest::qWaitFor(
            [&] {
                sendTo(socket, kPort, "hello");
                readAll();
                return !output.isEmpty();
            },
            30000));
        // Many pipes' worth of lines, none read until the pipe is full.
        constexpr int kSent = 5000;
        for (int i = 0; i < kSent; ++i)
            QVERIFY(sendTo(socket, kPort, numberedPacket(i)));
        QVERIFY(QTest::qWaitFor(
            [&] {
                int queued = 0;
                return ::ioctl(ends[0], FIONREAD, &queued) == 0 && queued >= 60000;
            },
            30000));
        const QByteArray last =
            ": " + QByteArray::number(kSent - 1, 16).rightJustified(12, '0').toUpper() + '\n';
        QVERIFY(QTest::qWaitFor(
            [&] {
                readAll();
                return output.endsWith(last);
            },
            30000));
        QCOMPARE(::waitpid(pid, nullptr, WNOHANG), 0);
        Bytes numbered;
        for (const QByteArray& line : output.split('\n')) {
            if (!line.isEmpty() && !line.endsWith("not a magic packet (5 bytes)"))
                numbered << line;
        }
        const FloodAccount account = FloodAccount::of(numbered);
        QVERIFY2(account.fault.isEmpty(), account.fault.constData());
        QCOMPARE(account.printed, kSent);
        QCOMPARE(account.lost, 0);
    }

    // A flood that never lets up does not hold off the end: the signal is
    // taken between batches of datagrams, while the queue is still full.
    void endsDuringAFlood()
    {
        ArvaleRun listener;
        const ArvaleRun::Process process = listener.start({"--listen", QByteArray::number(kPort)});
        QVERIFY2(waitUntilListening(listener), listener.standardErrorSoFar().constData());
        QUdpSocket socket;
        const QByteArray packet = magicPacketFor("0123456789AA");
        qint64 sent = 0;
        bool ended = false;
        for (; !ended && sent < 20'000'000; ++sent) {
            QVERIFY(sendTo(socket, kPort, packet));
            if (sent == 100'000)
                QCOMPARE(::kill(process, SIGTERM), 0);
            if (sent > 100'000 && sent % 1000 == 0)
                ended = ::waitpid(process, nullptr, WNOHANG) == process;
        }
        if (!ended)
            stop(listener, process);
        QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 datagrams").arg(sent)));
    }
#endif

    void invalidPorts_data()
    {
        QTest::addColumn<QByteArray>("port");
        QTest::newRow("zero") << QByteArray("0");
        // One more than a 16-bit port can hold; cut to 16 bits it would become 0.
        QTest::newRow("too large") << QByteArray("65536");
        QTest::newRow("no number") << QByteArray("/EXIT");
        // Number parsers commonly accept a leading plus sign; here it must be refused.
        QTest::newRow("sign") << QByteArray("+9");
    }

    void invalidPorts()
    {
        QFETCH(QByteArray, port);
        ArvaleRun listener;
        // The valid 9 comes first, to show that one bad port ends the whole command instead of
        // leaving it listening on the others.
        const ArvaleRun::Result result = listener.run({"--listen", "9", port});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.standardError.contains("Invalid port \"" + port + '"'),
                 result.standardError.constData());
        QVERIFY(!QFile::exists(listener.settingsPath()));
    }
};

ARVALE_LOOPBACK_TEST_MAIN(TestListen)
#include "tst_listen.moc"
