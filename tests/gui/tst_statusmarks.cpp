// The state marks of the real window under the offscreen platform, probing
// for real in a loopback-only namespace: loopback answers, a neighbour on a
// veth pair of the test's own does not, an entry without an address has no
// mark, and a list without [IpList] probes nothing at all.
#include "DescriptorLimit.h"
#include "LoopbackNamespace.h"
#include "MainWindowFixture.h"
#include "core/probe/MachineProbe.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"
#include "gui/MachineStatusMarks.h"

#include "gui/MessageBoxes.h"

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

namespace {

QColor markColor(MachineListView* view, int row)
{
    const QImage image = view->viewport()->grab().toImage();
    return image.pixelColor(view->statusMarkRect(row).center());
}

// What a screen reader is told of the row.
QString descriptionOf(MachineListView* view, int row)
{
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
    QAccessibleInterface* child = list ? list->child(row) : nullptr;
    return child ? child->text(QAccessible::Description) : QStringLiteral("<no row>");
}

// The row's tip as the list shows it, in plain text.
QString toolTipOf(MachineListView* view, int row)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
        return QStringLiteral("<the last tip stays>");
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    const QPoint at(rect.center());
    QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &help);
    if (!QToolTip::isVisible())
        return QString();
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    return shown.toPlainText();
}

#ifdef Q_OS_LINUX
bool runIp(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}
#endif

const QString kTime = QStringLiteral("\\d\\d:\\d\\d:\\d\\d");

} // namespace

class TestStatusMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(InLoopbackNamespace(), "the marks probe; they need a loopback-only namespace");
#ifdef Q_OS_LINUX
        QString reason;
        QVERIFY2(AddSilentNeighbour(&reason), qPrintable(reason));
#endif
    }

    void marksFollowTheAnswers()
    {
        MainWindowFixture window(
            loopbackSettings({"0123456789AA=office", "00E04C001122=lab", "AABBCCDDEEFF=none"}) +
            "[IpList]\r\n0123456789aa=127.0.0.1\r\n00E04C001122=" + kSilentNeighbour + "\r\n");
        MachineListView* list = window.lbMac();
        QCOMPARE(list->statusMarkOf(0), StatusMark::NotKnown);
        QCOMPARE(list->statusMarkOf(1), StatusMark::NotKnown);
        QCOMPARE(list->statusMarkOf(2), StatusMark::None);

        QVERIFY(window.show());
        QTRY_COMPARE_WITH_TIMEOUT(list->statusMarkOf(0), StatusMark::Answering, 30000);
        QCOMPARE(list->statusMarkOf(1), StatusMark::Silent);
        QCOMPARE(list->statusMarkOf(2), StatusMark::None);
        QCOMPARE(markColor(list, 0), QColor(0, 160, 0));
        QCOMPARE(markColor(list, 1), QColor(200, 0, 0));
        QCOMPARE(markColor(list, 2), list->palette().color(QPalette::Base));

        // Only the two addresses were asked, once per round.
        const auto* marks = window->findChild<MachineStatusMarks*>();
        QVERIFY(marks);
        QVERIFY(marks->probe()->roundCount() >= 1);
        QCOMPARE(marks->probe()->hostCount(), 2 * marks->probe()->roundCount());
    }

    // A thousand machines that answer and one that does not, under the usual
    // 1,024 descriptors: the first round's marks are green for every one that
    // answered, whether it was asked by an echo request or by TCP.
    void marksOfALongList_data()
    {
        QTest::addColumn<bool>("echoAdmitted");
        // Closed first: a user namespace cannot close ping sockets once opened.
        QTest::newRow("TCP") << false;
        QTest::newRow("echo") << true;
    }

    void marksOfALongList()
    {
        QFETCH(bool, echoAdmitted);
#ifdef Q_OS_LINUX
        QVERIFY(AdmitToPingSockets(echoAdmitted));
#else
        if (!echoAdmitted)
            QSKIP("ping sockets are Linux's");
#endif
        const DescriptorLimit limit(1024);
        QVERIFY(limit.isValid());
        constexpr int kCount = 1000;
        QList<QByteArray> macs{"00E04C001122=lab"};
        QByteArray addresses = "[IpList]\r\n00E04C001122=" + QByteArray(kSilentNeighbour) + "\r\n";
        for (int i = 0; i < kCount; ++i) {
            const QByteArray mac =
                QByteArray::number(0x00AA00000000LL + i, 16).toUpper().rightJustified(12, '0');
            macs << mac + "=pc";
            addresses += mac + '=' + AnsweringLoopbackAddress(i) + "\r\n";
        }
        MainWindowFixture window(loopbackSettings(macs) + addresses);
        QVERIFY(window.show());
        const auto* marks = window->findChild<MachineStatusMarks*>();
        QVERIFY(marks);
        MachineListView* list = window.lbMac();
        QTRY_VERIFY_WITH_TIMEOUT(list->statusMarkOf(0) != StatusMark::NotKnown, 30000);
        QCOMPARE(list->statusMarkOf(0), StatusMark::Silent);
        int answering = 0;
        for (int row = 1; row <= kCount; ++row)
            answering += list->statusMarkOf(row) == StatusMark::Answering ? 1 : 0;
        QCOMPARE(answering, kCount);
        QCOMPARE(marks->probe()->hostCount(), (kCount + 1) * marks->probe()->roundCount());
    }

    // The first address given in the properties turns the marks on, and the
    // save keeps it.
    void addressFromProperties()
    {
        MainWindowFixture window(loopbackSettings({"0123456789AA=office", "AABBCCDDEEFF=x"}));
        QVERIFY(window.show());
        QVERIFY(!window->findChild<MachineStatusMarks*>());
        MachinePropertiesDialog* dialog = window.openProperties(0);
        QVERIFY(dialog);
        auto* ip = dialog->findChild<QLineEdit*>(QStringLiteral("edIp"));
        QVERIFY(ip);
        QVERIFY(ip->text().isEmpty());
        ip->setText(QStringLiteral("127.0.0.1"));
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE_WITH_TIMEOUT(window.lbMac()->statusMarkOf(0), StatusMark::Answering, 30000);
        QCOMPARE(window.lbMac()->statusMarkOf(1), StatusMark::None);
        QCOMPARE(window.destroy(), 0);
        const QByteArray saved = window.readSettings();
        QVERIFY2(saved.contains("[IpList]\r\n0123456789AA=127.0.0.1\r\n"), saved.constData());
    }

    // A mark's state in words, in the row's accessible description and in
    // its tip: when it last answered, since when it has not.
    void marksAreTold()
    {
        MainWindowFixture window(
            loopbackSettings({"0123456789AA=office", "00E04C001122=lab", "AABBCCDDEEFF=none"}) +
            "[IpList]\r\n0123456789aa=127.0.0.1\r\n00E04C001122=" + kSilentNeighbour + "\r\n");
        MachineListView* list = window.lbMac();
        QVERIFY(window.show());
        QTRY_COMPARE_WITH_TIMEOUT(list->statusMarkOf(0), StatusMark::Answering, 30000);
        const QRegularExpression answered(QStringLiteral("^%1 時有回應$").arg(kTime));
        const QRegularExpression silent(QStringLiteral("^自 %1 起沒有回應$").arg(kTime));
        QVERIFY2(answered.match(descriptionOf(list, 0)).hasMatch(),
                 qPrintable(descriptionOf(list, 0)));
        QVERIFY2(silent.match(descriptionOf(list, 1)).hasMatch(),
                 qPrintable(descriptionOf(list, 1)));
        QCOMPARE(descriptionOf(list, 2), QString());
        QVERIFY2(toolTipOf(list, 0).contains(descriptionOf(list, 0)),
                 qPrintable(toolTipOf(list, 0)));
        QVERIFY2(toolTipOf(list, 1).contains(descriptionOf(list, 1)),
                 qPrintable(toolTipOf(list, 1)));
        QCOMPARE(toolTipOf(list, 2), QString());
    }

    // After a wake, a machine that does not answer yet is waking, not
    // silent, round after round; it turns to answered once its address is
    // there.
    void wakingUntilItAnswers()
    {
#ifndef Q_OS_LINUX
        QSKIP("the silent neighbour is a veth pair of Linux's");
#else
        MainWindowFixture window(loopbackSettings({"00E04C001122=lab"}, {"00E04C001122=1"}) +
                                 "[IpList]\r\n00E04C001122=" + kSilentNeighbour + "\r\n");
        MachineListView* list = window.lbMac();
        QVERIFY(window.show());
        QTRY_COMPARE_WITH_TIMEOUT(list->statusMarkOf(0), StatusMark::Silent, 30000);
        const QColor red = markColor(list, 0);
        const auto* marks = window->findChild<MachineStatusMarks*>();
        QVERIFY(marks);

        MessageBoxes::setNextAnswer(MessageBoxes::Yes);
        QTest::mouseClick(window.btWakeUp(), Qt::LeftButton);
        const QRegularExpression waking(QStringLiteral("^自 %1 起喚醒中$").arg(kTime));
        QTRY_VERIFY2_WITH_TIMEOUT(waking.match(descriptionOf(list, 0)).hasMatch(),
                                  qPrintable(descriptionOf(list, 0)), 30000);
        // Rounds that find it silent leave it waking.
        const int rounds = marks->probe()->roundCount();
        QTRY_VERIFY_WITH_TIMEOUT(marks->probe()->roundCount() >= rounds + 2, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!marks->probe()->isRunning(), 30000);
        QVERIFY2(waking.match(descriptionOf(list, 0)).hasMatch(),
                 qPrintable(descriptionOf(list, 0)));
        QVERIFY2(toolTipOf(list, 0).contains(descriptionOf(list, 0)),
                 qPrintable(toolTipOf(list, 0)));
        QVERIFY(markColor(list, 0) != red);
        QVERIFY(list->statusMarkOf(0) != StatusMark::Silent);

        // The machine is up: its address is there in the namespace.
        const QStringList address{QStringLiteral("addr"), QStringLiteral("add"),
                                  QString::fromLatin1(kSilentNeighbour) + QStringLiteral("/32"),
                                  QStringLiteral("dev"), QStringLiteral("v1")};
        QVERIFY(runIp(address));
        const auto removeAddress = qScopeGuard([&address] {
            QStringList remove = address;
            remove[1] = QStringLiteral("del");
            runIp(remove);
        });
        QTRY_COMPARE_WITH_TIMEOUT(list->statusMarkOf(0), StatusMark::Answering, 30000);
        const QRegularExpression answered(QStringLiteral("^%1 時有回應$").arg(kTime));
        QVERIFY2(answered.match(descriptionOf(list, 0)).hasMatch(),
                 qPrintable(descriptionOf(list, 0)));
#endif
    }

    void noAddressesNoProbe()
    {
        MainWindowFixture window(
            loopbackSettings({"0123456789AA=office", "00E04C001122=lab"}, {"0123456789AA=1"}));
        QVERIFY(window.show());
        // Longer than the first round would take to start.
        QTest::qWait(500);
        QVERIFY(!window->findChild<MachineStatusMarks*>());
        QCOMPARE(window->findChildren<MachineProbe*>().size(), 0);
        QCOMPARE(window.lbMac()->statusMarkOf(0), StatusMark::None);
    }
};

int main(int argc, char** argv)
{
    QString reason;
    const bool isolated = EnterLoopbackNamespace(&reason);
    QApplication app(argc, argv);
    if (!isolated)
        qWarning("running on the host's loopback: %s", qPrintable(reason));
    TestStatusMarks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statusmarks.moc"
