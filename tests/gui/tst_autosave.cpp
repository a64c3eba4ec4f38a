// What the user changes in the real window reaches the settings file soon,
// by the usual save, not only at the end; a file that cannot be written is
// said once, not at every save that fails after it.
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"
#include "gui/MessageBoxes.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

const Bytes kTwo{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"};
// Far beyond the save's delay: the test is of what is saved, not of when.
constexpr int kSaved = 10000;

QList<MessageBoxes::Record> errors()
{
    QList<MessageBoxes::Record> out;
    for (const MessageBoxes::Record& record : MessageBoxes::history()) {
        if (record.kind == MessageBoxes::Kind::Error)
            out << record;
    }
    return out;
}

} // namespace

class TestAutoSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }
    void init() { MessageBoxes::clearHistory(); }

    // Each change of the window, while it stays open; the file then holds
    // what the end would write.
    void changesReachTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("add") << "add" << QByteArray("\r\n0123456789AA=Den\r\n");
        QTest::newRow("tick") << "tick"
                              << QByteArray("[CheckList]\r\n001A2B3C4D5E=0\r\n"
                                            "00E0AB123456=1\r\n");
        QTest::newRow("tick all") << "tick all"
                                  << QByteArray("[CheckList]\r\n001A2B3C4D5E=1\r\n"
                                                "00E0AB123456=1\r\n");
        QTest::newRow("properties")
            << "properties" << QByteArray("[PortList]\r\n00E0AB123456=9\r\n");
        QTest::newRow("rename") << "rename" << QByteArray("\r\n00E0AB123456=Lab 3\r\n");
    }
    void changesReachTheFile()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, expected);
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        if (change == QLatin1String("add")) {
            w.edMac()->setText(QStringLiteral("0123456789AA"));
            w.edName()->setText(QStringLiteral("Den"));
            QTest::mouseClick(w.btInsert(), Qt::LeftButton);
        } else if (change == QLatin1String("tick")) {
            MachineListView* list = w.lbMac();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkBoxRect(1).center());
        } else if (change == QLatin1String("tick all")) {
            QTest::mouseClick(w.btSelectAll(), Qt::LeftButton);
        } else {
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("edName")));
            if (change == QLatin1String("properties"))
                dialog->findChild<QLineEdit*>(QStringLiteral("edPort"))
                    ->setText(QStringLiteral("9"));
            else
                dialog->findChild<QLineEdit*>(QStringLiteral("edName"))
                    ->setText(QStringLiteral("Lab 3"));
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.readSettings().contains(expected), kSaved);
        QVERIFY(w->isVisible());
        QVERIFY(errors().isEmpty());
        // The same file as the end's save leaves: nothing half-written.
        const QByteArray soon = w.readSettings();
        QCOMPARE(w.destroy(), 0);
        QCOMPARE(w.readSettings(), soon);
    }

    // Nothing changed, nothing written: a window left open does not touch
    // the file of a user who edits it by hand.
    void noChangeNoWrite()
    {
        const QByteArray settings = loopbackSettings(kTwo) + "; by hand\r\n";
        MainWindowFixture w(settings);
        QVERIFY(w.show());
        QTest::qWait(3000);
        QCOMPARE(w.readSettings(), settings);
    }

    // The file's place turns into a folder while the window is open: the
    // failure is said once however many saves fail, and once the file can be
    // written again the next change reaches it.
    void aFileThatCannotBeWrittenIsSaidOnce()
    {
        MainWindowFixture w(loopbackSettings(kTwo));
        QVERIFY(w.show());
        QVERIFY(QFile::remove(w.settingsPath()));
        QVERIFY(QDir().mkdir(w.settingsPath()));
        QTest::mouseClick(w.btSelectAll(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(errors().size(), 1, kSaved);
        QVERIFY2(errors().first().text.startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(errors().first().text));
        // More changes, more saves that fail: several delays' worth.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(w.btClearAll(), Qt::LeftButton);
            QTest::qWait(1500);
            QTest::mouseClick(w.btSelectAll(), Qt::LeftButton);
            QTest::qWait(1500);
        }
        QCOMPARE(errors().size(), 1);
        QVERIFY(QDir().rmdir(w.settingsPath()));
        QTest::mouseClick(w.btClearAll(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.readSettings().contains("[CheckList]\r\n001A2B3C4D5E=0\r\n"),
                                 kSaved);
        QCOMPARE(errors().size(), 1);
        QCOMPARE(w.destroy(), 0);
    }
};

QTEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
