// The real program with its window on an X server of the test's own, killed
// with SIGKILL a few seconds after the user's changes: no end runs, no save
// at exit, and still the file holds what the user did, whole.
#include "ArvaleRun.h"
#include "WindowPlaces.h"
#include "XServer.h"

#include <QTest>

#include <csignal>

namespace {

using namespace WindowPlaces;

// The first row's text, right of its check box.
const QPoint kFirstRow(150, 120);

const QByteArray kStartFile = "[Last]\r\nHost=127.0.0.1\r\nTop=0\r\nLeft=0\r\n"
                              "[MacList]\r\n001122334455=Lab\r\n";

} // namespace

class TestKilledWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesOutliveSigkill()
    {
        XServer x;
        QVERIFY2(x.isRunning(), "cannot start Xvfb");
        ArvaleRun run;
        QVERIFY(run.isValid());
        run.writeSettings(kStartFile);
        run.setX11Display(x.display());
        const pid_t pid = run.start({}, ArvaleRun::Display::X11);
        // An entry added, the first one ticked with Space, then the modal help
        // window: once it shows, every earlier click and key has been handled.
        const bool driven =
            x.waitForWindow(QStringLiteral("Arvale")) && x.click(kMacBox.x(), kMacBox.y()) &&
            x.type(QStringLiteral("0123456789AB")) &&
            x.click(kInsertButton.x(), kInsertButton.y()) &&
            x.click(kFirstRow.x(), kFirstRow.y()) && x.key(QStringLiteral("space")) &&
            x.click(kHelpButton.x(), kHelpButton.y()) && x.waitForWindow(QStringLiteral("說明"));
        if (!driven)
            kill(pid, SIGKILL);
        QVERIFY2(driven, "the window did not take the clicks and keys");
        QTest::qWait(3000);
        QCOMPARE(kill(pid, SIGKILL), 0);
        const ArvaleRun::Result result = run.wait(pid, 30000);
        QVERIFY(result.crashed);
        QCOMPARE(run.readSettings(),
                 QByteArray("[Last]\r\nHost=127.0.0.1\r\nTop=0\r\nLeft=0\r\n"
                            "Name=Lab\r\nMac=001122334455\r\n"
                            "[MacList]\r\n001122334455=Lab\r\n0123456789AB=\r\n"
                            "[CheckList]\r\n001122334455=1\r\n0123456789AB=0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestKilledWindow)
#include "tst_killedwindow.moc"
