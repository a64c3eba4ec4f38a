// An entry's MAC and name edited in its properties dialog, in the real
// window: the place, the tick and the machine's own keys follow the entry,
// across a restart; the file changes as a delete and an add at that place.
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"
#include "gui/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

const Bytes kThree{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"};
// The middle entry ticked and with a target of its own.
const QByteArray kOwnTarget = "[HostList]\r\n00E0AB123456=127.0.0.2\r\n"
                              "[PortList]\r\n00E0AB123456=9\r\n";

QByteArray startFile()
{
    return loopbackSettings(kThree, {"001A2B3C4D5E=0", "00E0AB123456=1", "A0B1C2D3E4F5=0"}) +
           kOwnTarget;
}

QLineEdit* field(MachinePropertiesDialog* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(QLatin1String(name));
}

MachinePropertiesDialog* shownDialog(const MainWindowFixture& w)
{
    for (auto* dialog : w->findChildren<MachinePropertiesDialog*>(QStringLiteral("fmProperties"))) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

void pressOk(MachinePropertiesDialog* dialog)
{
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

Bytes entries(const MachineList& list)
{
    Bytes out;
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text() + (list.isEntryChecked(i) ? " [x]" : " [ ]");
    return out;
}

// The file from its list on: [Last] holds what the end writes of the boxes.
QByteArray fromTheList(const QByteArray& file)
{
    return file.mid(file.indexOf("[MacList]"));
}

QStringList boxTexts()
{
    QStringList out;
    for (const MessageBoxes::Record& record : MessageBoxes::history())
        out << record.text;
    return out;
}

} // namespace

class TestEditEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }
    void init() { MessageBoxes::clearHistory(); }

    // The fields stand first and show the entry as it is.
    void theDialogShowsTheEntry()
    {
        MainWindowFixture w(startFile());
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(1);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        QLineEdit* mac = field(dialog, "edMac");
        QLineEdit* name = field(dialog, "edName");
        QVERIFY(mac);
        QVERIFY(name);
        QCOMPARE(mac->text(), QStringLiteral("00E0AB123456"));
        QCOMPARE(name->text(), QStringLiteral("Lab 2"));
        QCOMPARE(field(dialog, "edHost")->text(), QStringLiteral("127.0.0.2"));
        // Above the machine's own fields, the MAC first.
        QVERIFY(mac->mapTo(dialog, QPoint()).y() < name->mapTo(dialog, QPoint()).y());
        QVERIFY(name->mapTo(dialog, QPoint()).y() <
                field(dialog, "edHost")->mapTo(dialog, QPoint()).y());
        // As in the MAC box: letters typed show in upper case.
        mac->clear();
        mac->setFocus();
        QTest::keyClicks(mac, QStringLiteral("00e0ab"));
        QCOMPARE(mac->text(), QStringLiteral("00E0AB"));
        dialog->reject();
    }

    // A new name: the entry keeps its place, its tick and its target, and the
    // file changes in that one line.
    void renameKeepsEverything()
    {
        QByteArray saved;
        {
            MainWindowFixture w(startFile());
            QVERIFY(w.show());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
            QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
            field(dialog, "edName")->setText(QStringLiteral("實驗室 3"));
            pressOk(dialog);
            QVERIFY(!shownDialog(w));
            QVERIFY2(MessageBoxes::history().isEmpty(), qPrintable(boxTexts().join(u'|')));
            const QByteArray name = QStringLiteral("實驗室 3").toLocal8Bit();
            QCOMPARE(entries(w.machines()),
                     Bytes({"001A2B3C4D5E=Server [ ]", "00E0AB123456=" + name + " [x]",
                            "A0B1C2D3E4F5=Spare [ ]"}));
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
            QCOMPARE(
                fromTheList(saved),
                fromTheList(startFile()).replace("00E0AB123456=Lab 2", "00E0AB123456=" + name));
        }
        MainWindowFixture w(saved);
        QCOMPARE(w.machines().entry(1).name, QStringLiteral("實驗室 3").toLocal8Bit());
        QVERIFY(w.machines().isEntryChecked(1));
        QCOMPARE(w.session().machineOptions().value(MachineOption::Port, "00E0AB123456"),
                 QByteArray("9"));
    }

    // A new MAC: the entry's keys move to it in every section, in their
    // places; nothing is left under the old MAC, and a restart shows the
    // entry where it was, ticked, with its target.
    void macChangeMovesTheKeys()
    {
        QByteArray saved;
        {
            MainWindowFixture w(startFile());
            QVERIFY(w.show());
            MachinePropertiesDialog* dialog = w.openProperties(1);
            QVERIFY(dialog);
            QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
            QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
            field(dialog, "edMac")->setText(QStringLiteral("0a0b0c0d0e0f"));
            field(dialog, "edName")->setText(QStringLiteral("Lab 3"));
            pressOk(dialog);
            QVERIFY(!shownDialog(w));
            QVERIFY2(MessageBoxes::history().isEmpty(), qPrintable(boxTexts().join(u'|')));
            QCOMPARE(entries(w.machines()),
                     Bytes({"001A2B3C4D5E=Server [ ]", "0A0B0C0D0E0F=Lab 3 [x]",
                            "A0B1C2D3E4F5=Spare [ ]"}));
            const MachineOptions& options = w.session().machineOptions();
            QCOMPARE(options.value(MachineOption::WakeHost, "0A0B0C0D0E0F"),
                     QByteArray("127.0.0.2"));
            QVERIFY(options.value(MachineOption::WakeHost, "00E0AB123456").isNull());
            // The old MAC is gone from the file at once, as a deletion's is.
            QVERIFY2(!w.readSettings().contains("00E0AB123456"), w.readSettings().constData());
            QCOMPARE(w.destroy(), 0);
            saved = w.readSettings();
        }
        QCOMPARE(fromTheList(saved),
                 QByteArray("[MacList]\r\n001A2B3C4D5E=Server\r\n0A0B0C0D0E0F=Lab 3\r\n"
                            "A0B1C2D3E4F5=Spare\r\n"
                            "[CheckList]\r\n001A2B3C4D5E=0\r\n0A0B0C0D0E0F=1\r\nA0B1C2D3E4F5=0\r\n"
                            "[HostList]\r\n0A0B0C0D0E0F=127.0.0.2\r\n"
                            "[PortList]\r\n0A0B0C0D0E0F=9\r\n"));
        MainWindowFixture w(saved);
        QVERIFY(w.show());
        QCOMPARE(entries(w.machines()), Bytes({"001A2B3C4D5E=Server [ ]", "0A0B0C0D0E0F=Lab 3 [x]",
                                               "A0B1C2D3E4F5=Spare [ ]"}));
        MachinePropertiesDialog* dialog = w.openProperties(1);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        QCOMPARE(field(dialog, "edHost")->text(), QStringLiteral("127.0.0.2"));
        QCOMPARE(field(dialog, "edPort")->text(), QStringLiteral("9"));
        dialog->reject();
    }

    // The MAC field checks as the MAC box does, with its messages; the entry
    // and the dialog stay as they were.
    void badMacIsRefused_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("MAC位址資料長度錯誤！");
        QTest::newRow("separators")
            << QStringLiteral("00:E0:AB:12:34:56") << QStringLiteral("MAC位址資料長度錯誤！");
        QTest::newRow("no hex digit")
            << QStringLiteral("00E0AB12345G") << QStringLiteral("MAC位址資料內容錯誤！");
    }
    void badMacIsRefused()
    {
        QFETCH(QString, mac);
        QFETCH(QString, message);
        MainWindowFixture w(startFile());
        QVERIFY(w.show());
        MachinePropertiesDialog* dialog = w.openProperties(1);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        field(dialog, "edMac")->setText(mac);
        pressOk(dialog);
        QCOMPARE(boxTexts(), QStringList{message});
        QCOMPARE(shownDialog(w), dialog);
        QCOMPARE(w.machines().entry(1).mac, QByteArray("00E0AB123456"));
        dialog->reject();
        QCOMPARE(w.destroy(), 0);
        QCOMPARE(fromTheList(w.readSettings()), fromTheList(startFile()));
    }

    // Entries of one MAC share its keys. Taking the MAC of another entry is
    // refused only where the two have settings of their own that differ,
    // which the shared keys would merge; otherwise it is as adding that MAC
    // again, which the window always allowed.
    void takingAnotherEntrysMac_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("refused");
        QTest::newRow("into one with a target")
            << 0 << "00E0AB123456" << QString() << QString() << true;
        QTest::newRow("one with a target into one without") << 1 << "A0B1C2D3E4F5"
                                                            << "127.0.0.2"
                                                            << "9" << true;
        QTest::newRow("half of the target typed") << 0 << "00E0AB123456"
                                                  << "127.0.0.2" << QString() << true;
        QTest::newRow("the same target typed") << 0 << "00E0AB123456"
                                               << "127.0.0.2"
                                               << "9" << false;
        QTest::newRow("neither has one") << 2 << "001A2B3C4D5E" << QString() << QString() << false;
        QTest::newRow("another case of its own MAC") << 1 << "00e0ab123456"
                                                     << "127.0.0.2"
                                                     << "9" << false;
    }
    void takingAnotherEntrysMac()
    {
        QFETCH(int, row);
        QFETCH(QString, mac);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(bool, refused);
        MainWindowFixture w(startFile());
        QVERIFY(w.show());
        const QByteArray before = w.machines().entry(row).mac;
        MachinePropertiesDialog* dialog = w.openProperties(row);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        field(dialog, "edMac")->setText(mac);
        field(dialog, "edHost")->setText(host);
        field(dialog, "edPort")->setText(port);
        pressOk(dialog);
        if (refused) {
            QCOMPARE(boxTexts(),
                     QStringList{QStringLiteral("其他項目已使用這個網卡卡號，設定卻不同！")});
            QCOMPARE(shownDialog(w), dialog);
            QCOMPARE(w.machines().entry(row).mac, before);
            dialog->reject();
        } else {
            QVERIFY2(MessageBoxes::history().isEmpty(), qPrintable(boxTexts().join(u'|')));
            QVERIFY(!shownDialog(w));
            QCOMPARE(w.machines().entry(row).mac, mac.toUpper().toLatin1());
            QCOMPARE(w.machines().entryCount(), 3);
        }
    }

    // F2 is the properties item's key: it opens the selected entry's dialog,
    // and nothing without a selection.
    void f2OpensTheSelectedEntry()
    {
        MainWindowFixture w(startFile());
        QVERIFY(w.show());
        MachineListView* list = w.lbMac();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        QVERIFY(!shownDialog(w));
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->checkBoxRect(1).right() + 40, row.center().y()));
        QCOMPARE(w.machines().selectedEntry(), 1);
        QTest::keyClick(list, Qt::Key_F2);
        MachinePropertiesDialog* dialog = shownDialog(w);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        QCOMPARE(field(dialog, "edMac")->text(), QStringLiteral("00E0AB123456"));
        dialog->reject();
        // From the boxes too, the window's key.
        w.edName()->setFocus();
        QTest::keyClick(w.edName(), Qt::Key_F2);
        QVERIFY(shownDialog(w));
        shownDialog(w)->reject();
        // The menu shows it beside the item.
        QVERIFY(w.chooseFromMenu(0, "miProperties"));
        dialog = shownDialog(w);
        QVERIFY(dialog);
        QVERIFY(field(dialog, "edMac") && field(dialog, "edName"));
        QCOMPARE(field(dialog, "edMac")->text(), QStringLiteral("001A2B3C4D5E"));
        dialog->reject();
        auto* item = w->findChild<QAction*>(QStringLiteral("miProperties"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F2));
    }
};

QTEST_MAIN(TestEditEntry)
#include "tst_editentry.moc"
