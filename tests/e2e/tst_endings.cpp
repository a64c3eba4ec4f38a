// The ways a run can be ended from outside: SIGTERM, SIGINT and SIGHUP while
// the window is open (driven on a real X server by xdotool) or during a
// batch wake of 100,000 entries, and the X server going away. Each ends the
// run the normal way: what the user did is saved, and the file is whole.
#include "ArvaleRun.h"
#include "WindowPlaces.h"
#include "XServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using Bytes = QList<QByteArray>;

namespace {

using namespace WindowPlaces;

const QByteArray kStartFile = "[Last]\r\nHost=127.0.0.1\r\nTop=0\r\nLeft=0\r\n"
                              "[MacList]\r\n001122334455=Lab\r\n";

// What the window adds, then a modal help window: once it shows, every
// earlier click and key has been handled.
bool addEntryAndOpenHelp(const XServer& x)
{
    return x.waitForWindow(QStringLiteral("Arvale")) && x.click(kHostBox.x(), kHostBox.y()) &&
           x.type(QStringLiteral("127.0.0.2")) && x.click(kMacBox.x(), kMacBox.y()) &&
           x.type(QStringLiteral("0123456789AB")) &&
           x.click(kInsertButton.x(), kInsertButton.y()) &&
           x.click(kHelpButton.x(), kHelpButton.y()) && x.waitForWindow(QStringLiteral("說明"));
}

const QByteArray kSavedAfterAdding = "[Last]\r\nHost=127.0.0.2\r\nTop=0\r\nLeft=0\r\n"
                                     "Name=\r\nMac=0123456789AB\r\n"
                                     "[MacList]\r\n001122334455=Lab\r\n0123456789AB=\r\n"
                                     "[CheckList]\r\n001122334455=0\r\n0123456789AB=0\r\n";

// 100,000 ticked entries, the file already in the form the save writes, so
// that a whole file reads back byte for byte.
QByteArray bigBatchFile()
{
    QByteArray macs;
    QByteArray checks;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray mac =
            QByteArray::number(0x00AA00000000LL + i, 16).toUpper().rightJustified(12, '0');
        macs += mac + "=pc\r\n";
        checks += mac + "=1\r\n";
    }
    return "[Last]\r\nHost=127.0.0.1\r\nTop=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n[MacList]\r\n" +
           macs + "[CheckList]\r\n" + checks;
}

} // namespace

class TestEndings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalWithTheWindowOpen_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }

    void signalWithTheWindowOpen()
    {
        QFETCH(int, signal);
        XServer x;
        QVERIFY2(x.isRunning(), "cannot start Xvfb");
        ArvaleRun run;
        QVERIFY(run.isValid());
        run.writeSettings(kStartFile);
        run.setX11Display(x.display());
        const pid_t pid = run.start({}, ArvaleRun::Display::X11);
        const bool driven = addEntryAndOpenHelp(x);
        if (!driven)
            kill(pid, SIGKILL);
        QVERIFY2(driven, "the window did not take the clicks and keys");
        QCOMPARE(kill(pid, signal), 0);
        const ArvaleRun::Result result = run.wait(pid, 30000);
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(run.readSettings(), kSavedAfterAdding);
    }

    // A start-up error's box shows before the run has a loop of its own: a
    // signal still ends the run, unanswered, as the error it reports.
    void signalWhileAStartUpErrorShows_data() { signalWithTheWindowOpen_data(); }

    void signalWhileAStartUpErrorShows()
    {
        QFETCH(int, signal);
        XServer x;
        QVERIFY2(x.isRunning(), "cannot start Xvfb");
        ArvaleRun run;
        const QByteArray settings = "[Last]\r\nHost=\r\n[MacList]\r\n001122334455=Lab\r\n";
        run.writeSettings(settings);
        run.setX11Display(x.display());
        const pid_t pid = run.start({"0123456789AA", "/EXIT"}, ArvaleRun::Display::X11);
        const bool shown = x.waitForWindow(QStringLiteral("Arvale"));
        if (!shown)
            kill(pid, SIGKILL);
        QVERIFY2(shown, "the error box did not show");
        QCOMPARE(kill(pid, signal), 0);
        const ArvaleRun::Result result = run.wait(pid, 30000);
        QVERIFY2(result.finished, "the box still waited");
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.standardError.contains("Arvale: Null Remote Address.\n"),
                 result.standardError.constData());
        QCOMPARE(run.readSettings(), settings);
    }

    // Qt ends the process itself when its X connection breaks; the session
    // is saved on the way out.
    void displayGoesAway()
    {
        XServer x;
        QVERIFY2(x.isRunning(), "cannot start Xvfb");
        ArvaleRun run;
        run.writeSettings(kStartFile);
        run.setX11Display(x.display());
        const pid_t pid = run.start({}, ArvaleRun::Display::X11);
        const bool driven = addEntryAndOpenHelp(x);
        if (!driven)
            kill(pid, SIGKILL);
        QVERIFY2(driven, "the window did not take the clicks and keys");
        x.stop();
        const ArvaleRun::Result result = run.wait(pid, 30000);
        QVERIFY(result.finished);
        QVERIFY(!result.crashed);
        QCOMPARE(run.readSettings(), kSavedAfterAdding);
    }

    void signalDuringABatchWake_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("times");
        QTest::newRow("SIGTERM") << SIGTERM << 1;
        QTest::newRow("SIGINT") << SIGINT << 1;
        QTest::newRow("SIGHUP") << SIGHUP << 1;
        QTest::newRow("SIGTERM again while ending") << SIGTERM << 5;
    }

    void signalDuringABatchWake()
    {
        QFETCH(int, signal);
        QFETCH(int, times);
        static const QByteArray file = bigBatchFile();
        ArvaleRun run;
        run.writeSettings(file);
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 80));

        const pid_t pid = run.start({"/WAKEUP", "/EXIT"}, ArvaleRun::Display::None);
        // The walk has begun once its first packet is here.
        const bool sending = QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 60000);
        for (int i = 0; i < times; ++i)
            kill(pid, signal);
        if (!sending)
            kill(pid, SIGKILL);
        QVERIFY(sending);
        const ArvaleRun::Result result = run.wait(pid, 60000);
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        // Cut short, and said so: a script sees the run did not do all it was asked.
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError,
                 QByteArray("Arvale: ended by a signal before all arguments were handled\n"));
        // Saved, and whole.
        QVERIFY(run.readSettings() == file);
    }
};

QTEST_GUILESS_MAIN(TestEndings)
#include "tst_endings.moc"
