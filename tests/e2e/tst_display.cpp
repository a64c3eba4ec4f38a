// A display that is set but cannot be opened: an X server gone with the ssh
// session that forwarded it, a Wayland socket where Qt has no Wayland
// platform. The batch still runs, headless, and says why on standard error.
#include "ArvaleRun.h"

#include <QFile>
#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

// A display number with no server behind it: no socket in the file system,
// and abstract sockets are the test's network namespace's own.
QByteArray unusedDisplayNumber()
{
    for (int number = 77; number < 1000; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QByteArray::number(number);
    }
    return "77";
}

const QByteArray kMac = "001122334455";

} // namespace

class TestDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreachableDisplay_data()
    {
        QTest::addColumn<Bytes>("environment");
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<QByteArray>("standardError");

        const QByteArray number = unusedDisplayNumber();
        const QByteArray x = ":" + number;
        const QByteArray wayland = "wayland-" + number;
        const auto line = [](const QByteArray& display) {
            return "Arvale: cannot open display \"" + display + "\": running without a window\n";
        };
        QTest::newRow("X server gone")
            << Bytes{"DISPLAY=" + x} << Bytes{"/WAKEUP", "/EXIT"} << line(x);
        QTest::newRow("X asked for by name")
            << Bytes{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + x} << Bytes{"/WAKEUP", "/EXIT"} << line(x);
        QTest::newRow("Wayland only")
            << Bytes{"WAYLAND_DISPLAY=" + wayland} << Bytes{"/WAKEUP", "/EXIT"} << line(wayland);
        QTest::newRow("Wayland session, then X")
            << Bytes{"XDG_SESSION_TYPE=wayland", "WAYLAND_DISPLAY=" + wayland, "DISPLAY=" + x}
            << Bytes{"/WAKEUP", "/EXIT"} << line(wayland);
        QTest::newRow("no /EXIT") << Bytes{"DISPLAY=" + x} << Bytes{"/WAKEUP"}
                                  << line(x) + "Arvale: no display: ending as with /EXIT\n";
    }

    void unreachableDisplay()
    {
        QFETCH(Bytes, environment);
        QFETCH(Bytes, arguments);
        QFETCH(QByteArray, standardError);
        ArvaleRun run;
        QVERIFY(run.isValid());
        run.writeSettings(loopbackSettings({kMac + "=Lab"}, {kMac + "=1"}));
        run.setEnvironment(environment);
        const ArvaleRun::Result result = run.run(arguments, ArvaleRun::Display::None);
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.standardError, standardError);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.datagrams, Bytes{magicPacketFor(kMac)});
        QVERIFY(run.readSettings().contains("Top=-1"));
    }
};

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
