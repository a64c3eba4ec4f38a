// A wake of several rounds in the real window: while its rounds run the wake
// button is off and says why, a second press can ask nothing, and every
// round goes out; afterwards the window is as before.
#include "LoopbackReceiver.h"
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "gui/MessageBoxes.h"

#include <QAccessible>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Bytes = QList<QByteArray>;
using Kind = MessageBoxes::Kind;

class TestWakeInProgress : public QObject
{
    Q_OBJECT

    LoopbackReceiver receiver;

private Q_SLOTS:
    void initTestCase()
    {
        setApplicationTitle(QStringLiteral("Arvale"));
        QVERIFY2(receiver.bind(), "cannot bind 127.0.0.1:80 (run as root or in unshare -rn)");
    }
    void init()
    {
        MessageBoxes::clearHistory();
        receiver.take();
    }

    void theButtonRestsWhileRoundsRun()
    {
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"},
                                             {"001A2B3C4D5E=1", "00E0AB123456=1"}) +
                            "[Wake]\r\nRepeat=3\r\nInterval=700\r\n");
        QVERIFY(w.show());
        QPushButton* wake = w.btWakeUp();
        QVERIFY(wake->isEnabled());
        const QString idleTip = wake->toolTip();

        // Looked at from inside the wake, between its rounds.
        bool seenOff = false;
        bool seenOn = false;
        QString tipWhileWaking;
        QString descriptionWhileWaking;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (MessageBoxes::history().isEmpty())
                return;
            if (wake->isEnabled()) {
                seenOn = true;
            } else if (!seenOff) {
                seenOff = true;
                tipWhileWaking = wake->toolTip();
                QAccessibleInterface* face = QAccessible::queryAccessibleInterface(wake);
                descriptionWhileWaking = face ? face->text(QAccessible::Description) : QString();
                // A second press, as a user's would come.
                MessageBoxes::setNextAnswer(MessageBoxes::Yes);
                QTest::mouseClick(wake, Qt::LeftButton);
            }
        });
        poll.start(50);
        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        QTest::mouseClick(wake, Qt::LeftButton);
        poll.stop();

        QVERIFY2(seenOff, "the button stayed on while the rounds ran");
        QVERIFY(!seenOn);
        QVERIFY2(!tipWhileWaking.isEmpty() && tipWhileWaking != idleTip,
                 qPrintable(tipWhileWaking));
        QCOMPARE(descriptionWhileWaking, tipWhileWaking);
        // One question, one report: the press made during the wake asked nothing.
        QList<Kind> kinds;
        for (const MessageBoxes::Record& record : MessageBoxes::history())
            kinds << record.kind;
        QCOMPARE(kinds, QList<Kind>({Kind::Confirmation, Kind::Message}));
        const QByteArray a = magicPacketFor("001A2B3C4D5E");
        const QByteArray b = magicPacketFor("00E0AB123456");
        QCOMPARE(receiver.take(), Bytes({a, b, a, b, a, b}));
        QVERIFY(wake->isEnabled());
        QCOMPARE(wake->toolTip(), idleTip);
    }
};

QTEST_MAIN(TestWakeInProgress)
#include "tst_wakeinprogress.moc"
