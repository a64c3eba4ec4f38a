// The list's import and export items on the real window's session: the file
// dialogs answered through the seam, the result read from the box; and as a
// user meets them, through the shown menu with the real dialogs and boxes.
#include "MainWindowFixture.h"
#include "ModalAnswers.h"

#include "core/machines/MachineList.h"
#include "gui/ListFileActions.h"
#include "gui/MachineListView.h"
#include "gui/MessageBoxes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Lets the language column carry a UiLanguage: QTest::addColumn and QFETCH pass their values
// through QVariant, which needs the type known to Qt's meta-type system.
Q_DECLARE_METATYPE(UiLanguage)

using Bytes = QList<QByteArray>;
using Kind = MessageBoxes::Kind;

namespace {

// One machine, already ticked. The import rows use its MAC address again to get a duplicate, and
// their expected lists begin with this entry unchanged.
const QByteArray kSettings = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});

// Joins text and mark into one value per entry, so a single QCOMPARE checks order, names and ticks
// together. The machine of kSettings comes out as "001A2B3C4D5E=Server ticked"; an unticked one
// has nothing added.
Bytes entries(const MachineList& list)
{
    Bytes out;
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text() + (list.isEntryChecked(i) ? " ticked" : "");
    return out;
}

// Filters the box history by kind and keeps its order. Reading does not clear the history, so
// within one test the boxes add up: exportWritesTheList() counts one error after its first refusal
// and two after the next.
QStringList shown(Kind kind)
{
    QStringList out;
    for (const MessageBoxes::Record& r : MessageBoxes::history()) {
        if (r.kind == kind)
            out << r.text;
    }
    return out;
}

// A short write counts as a failure. The QFile is destroyed on return, which flushes and closes
// it, so the bytes are on disk before a test hands the path to the import.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The marker for a file that cannot be opened keeps a missing file apart from an empty one when a
// comparison fails.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The list's own context menu, opened where no entry is; the window keeps it.
struct MenuWithItems
{
    // The row goes straight to the window's contextMenuFor(), and -1 stands for a place with no
    // entry. Nothing is shown on the screen: the tests trigger the actions directly.
    explicit MenuWithItems(MainWindowFixture& window, int row = -1)
        : menu(window->contextMenuFor(row))
    {}
    // Looks the action up by object name because its text depends on the window's language.
    // findChild() gives null when no child has that name, and the callers use the result without a
    // check.
    QAction* item(const char* name) const { return menu->findChild<QAction*>(QLatin1String(name)); }

    // Not owned here. The tests declare this struct after the window, so it goes out of scope
    // before the menu's owner does.
    QMenu* menu;
};

} // namespace

// The headless tests share one order of steps: build a window, get the menu, set the next file
// name, trigger the item, then compare boxes, list and files. A slot ending in _data fills the
// table for the slot of the same name, which runs once per row with a window of its own.
class TestListFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under an entry and where there is none alike, after the entry's own item.
    void itemsInTheMenu_data()
    {
        QTest::addColumn<int>("row");
        // kSettings has a single entry, so 0 is the one row that exists.
        QTest::newRow("on an entry") << 0;
        QTest::newRow("where no entry is") << -1;
    }

    // Compares the full ordered list of object names, so an item that is added, lost or moved
    // fails here. Separators are left out since they carry no action.
    void itemsInTheMenu()
    {
        QFETCH(int, row);
        MainWindowFixture window(kSettings);
        MenuWithItems menu(window, row);
        QCOMPARE(menu.menu->objectName(), QStringLiteral("pmList"));
        QStringList names;
        for (const QAction* action : menu.menu->actions()) {
            if (!action->isSeparator())
                names << action->objectName();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("miProperties"), QStringLiteral("miImport"),
                                     QStringLiteral("miExport"), QStringLiteral("miTickGroup")}));
        // Import and export work on the whole list, so they stay enabled even in the row where no
        // entry is under the menu.
        QVERIFY(menu.item("miImport")->isEnabled());
        QVERIFY(menu.item("miExport")->isEnabled());
        // The fixture gets no language here, and its texts are then the Traditional Chinese ones;
        // fileDialogsAsAUserMeetsThem() passes one explicitly.
        QCOMPARE(menu.item("miImport")->text(), QStringLiteral("匯入清單..."));
        QCOMPARE(menu.item("miExport")->text(), QStringLiteral("匯出清單..."));
    }

    // The columns hold the raw bytes of the file, the exact text of the report box and the entries
    // afterwards in the form entries() gives them.
    void import_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("box");
        QTest::addColumn<Bytes>("list");

        QTest::newRow("csv") << QByteArray("MAC,Name,Checked\r\n"
                                           "00:1a:2b:3c:4d:5e,again,0\r\n"
                                           "00E0AB123456,\xE5\xAF\xA6\xE9\xA9\x97\xE5\xAE\xA4,1\r\n"
                                           "nope,x,0\r\n")
                             << QStringLiteral(
                                    "已新增 1 台電腦，略過 1 台已在清單中的電腦，1 行資料無效：\n"
                                    "第 4 行：MAC位址錯誤「nope」")
                             << Bytes{"001A2B3C4D5E=Server ticked",
                                      QString::fromUtf8("00E0AB123456=實驗室").toLocal8Bit() +
                                          " ticked"};
        // By the wake's own rules, as the command line's import.
        QTest::newRow("a port no wake can use")
            << QByteArray("MAC,Name,Port\r\n00E0AB123456,x,nine\r\n")
            << QStringLiteral("已新增 0 台電腦，略過 0 台已在清單中的電腦，1 行資料無效：\n"
                              "第 2 行：連接埠錯誤「nine」（應為 1 到 65535）")
            << Bytes{"001A2B3C4D5E=Server ticked"};
        // Told apart by its content, as the command line's import tells it.
        QTest::newRow("dnsmasq leases")
            << QByteArray("1798797600 00:e0:ab:12:34:56 10.250.0.2 lab-pc *\n"
                          "1798797700 00:1a:2b:3c:4d:5e 10.250.0.3 * *\n"
                          "1798797800 0:e0:ab 10.250.0.4 short *\n")
            << QStringLiteral("已新增 1 台電腦，略過 1 台已在清單中的電腦，1 行資料無效：\n"
                              "第 3 行：MAC位址錯誤「0:e0:ab」")
            << Bytes{"001A2B3C4D5E=Server ticked", "00E0AB123456=lab-pc"};
        QTest::newRow("dhcpd.conf host declarations")
            << QByteArray("host lab-pc {\n  hardware ethernet 00:e0:ab:12:34:56;\n}\n"
                          "host spare { fixed-address 10.250.0.5; }\n")
            << QStringLiteral("已新增 1 台電腦，略過 0 台已在清單中的電腦，1 行資料無效：\n"
                              "第 4 行：沒有MAC位址")
            << Bytes{"001A2B3C4D5E=Server ticked", "00E0AB123456=lab-pc"};
        // The remark line is not counted as invalid. With no bad lines the summary ends in a full
        // stop, where the other rows end it in a colon and list the lines.
        QTest::newRow("ethers") << QByteArray("# lab\n08:00:20:01:02:03 alpha\n")
                                << QStringLiteral(
                                       "已新增 1 台電腦，略過 0 台已在清單中的電腦，0 行資料無效。")
                                << Bytes{"001A2B3C4D5E=Server ticked", "080020010203=alpha"};
    }

    // Drives the item without a real dialog or box, then checks three results: the report, the
    // list in memory and the settings file.
    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, box);
        QFETCH(Bytes, list);
        // Only where the list can hold the name: a Big5 or UTF-8 system.
        if (QString::fromLocal8Bit(list.last()).toLocal8Bit() != list.last() ||
            list.last().contains('?'))
            QSKIP("the system's code page has no Chinese");
        MainWindowFixture window(kSettings);
        MenuWithItems menu(window);
        QTemporaryDir dir;
        // The rows share this name, whatever their format, so the ending cannot be what tells a
        // leases file from a CSV file.
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(writeFile(path, file));

        // Has to come before trigger(), because the item's handler asks for the file name while
        // trigger() runs.
        ListFileActions::setNextFileName(path);
        menu.item("miImport")->trigger();
        // The whole history of this kind is compared, so a second report would fail as well as a
        // wrong text.
        QCOMPARE(shown(Kind::Message), QStringList{box});
        QCOMPARE(shown(Kind::Error), QStringList());
        // The entry that was there stays first, and an imported one is added after it.
        QCOMPARE(entries(window.machines()), list);
        // Saved at once, as the command line's import saves.
        for (const QByteArray& entry : list)
            QVERIFY2(window.readSettings().contains(entry.split(' ').first()),
                     window.readSettings().constData());
    }

    // Only the first lines of a long report: the box must fit on a screen.
    void manyBadLines()
    {
        // An ethers file with more bad lines than the box lists: the report has to stop and give
        // the number left over.
        MainWindowFixture window(kSettings);
        MenuWithItems menu(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ethers"));
        // The first line makes it an ethers file; the rest are bad.
        QByteArray file = "08:00:20:01:02:03 alpha\n";
        for (int i = 0; i < 13; ++i)
            file += "bad" + QByteArray::number(i) + " name\n";
        QVERIFY(writeFile(path, file));

        ListFileActions::setNextFileName(path);
        menu.item("miImport")->trigger();
        // value(0) gives an empty string if no box came up, so the size check below fails instead
        // of an access beyond the end.
        const QStringList lines = shown(Kind::Message).value(0).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.at(1), QStringLiteral("第 2 行：MAC位址錯誤「bad0」"));
        QCOMPARE(lines.at(10), QStringLiteral("第 11 行：MAC位址錯誤「bad9」"));
        QCOMPARE(lines.at(11), QStringLiteral("……另有 3 項"));
    }

    // A file of no kind the import knows: an error box that says what was
    // seen, as the command line's line, and the list as it was.
    void notAList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        // The heading is separated by semicolons and names no MAC column, so the valid address on
        // the second line does not help.
        QTest::newRow("no MAC column") << QByteArray("Address;Name\r\n001A2B3C4D5E;x\r\n")
                                       << QStringLiteral("the first line has no MAC column");
        // The length is given because the text holds zero bytes: without it QByteArray would end
        // at the first one. Two bytes of byte order mark and four characters of two bytes each
        // make 10.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFEM\0A\0C\0\n\0", 10)
                                << QStringLiteral("it is in UTF-16, not UTF-8");
    }

    // A refused file must leave no trace: no report, exactly one error, the same entries, and a
    // settings file equal byte for byte.
    void notAList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        MainWindowFixture window(kSettings);
        MenuWithItems menu(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        QVERIFY(writeFile(path, file));

        ListFileActions::setNextFileName(path);
        menu.item("miImport")->trigger();
        QCOMPARE(shown(Kind::Message), QStringList());
        // The box shows the path with the platform's separators, so the expected text is converted
        // the same way.
        QCOMPARE(shown(Kind::Error), QStringList{QDir::toNativeSeparators(path) +
                                                 QStringLiteral(" is not a list Arvale reads: ") +
                                                 reason + QLatin1Char('.')});
        QCOMPARE(entries(window.machines()), Bytes{"001A2B3C4D5E=Server ticked"});
        QCOMPARE(window.readSettings(), kSettings);
    }

    void cancelledOrUnreadable()
    {
        MainWindowFixture window(kSettings);
        MenuWithItems menu(window);
        // QString() is also what QFileDialog's static functions return for a cancelled dialog. It
        // is set again before the export, which asks for a name of its own.
        ListFileActions::setNextFileName(QString());
        menu.item("miImport")->trigger();
        ListFileActions::setNextFileName(QString());
        menu.item("miExport")->trigger();
        // Cancelling is no error, so neither item may raise a box of any kind.
        QVERIFY(MessageBoxes::history().isEmpty());

        QTemporaryDir dir;
        // The folder exists but the file was never written, so opening it for reading fails.
        ListFileActions::setNextFileName(dir.filePath(QStringLiteral("missing.csv")));
        menu.item("miImport")->trigger();
        QCOMPARE(shown(Kind::Message), QStringList());
        QCOMPARE(shown(Kind::Error).size(), 1);
        // Only the start of the text is compared; the part after it is left open.
        QVERIFY2(shown(Kind::Error).first().startsWith(QStringLiteral("Unable to read ")),
                 qPrintable(shown(Kind::Error).first()));
        QCOMPARE(entries(window.machines()), Bytes{"001A2B3C4D5E=Server ticked"});
        QCOMPARE(window.readSettings(), kSettings);
    }

    // The import's save runs event passes inside the item's handler, after
    // the real file dialog's and before the real box's own loops: the menu
    // must come through them, and so must the window and what is done next.
    void throughTheShownMenu()
    {
        // Needs a shown window, because the item is chosen through the visible menu here rather
        // than by trigger().
        MainWindowFixture window(kSettings);
        QVERIFY(window.show());
        MessageBoxes::setHeadless(false);
        // A failing QCOMPARE or QVERIFY returns from the function at once. The guard still puts
        // the headless mode back, or the tests after this one would wait on real boxes.
        const auto headless = qScopeGuard([] { MessageBoxes::setHeadless(true); });
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("ethers"));
        QVERIFY(writeFile(list, "08:00:20:01:02:03 alpha\n"));
        {
            // Must exist before the menu is used: the dialog and the box run their own event
            // loops, and chooseFromMenu() could not return with nobody to answer them. The block
            // ends it, so the export below starts with empty records.
            ModalAnswers answers(list);
            QVERIFY(window.chooseFromMenu(-1, "miImport"));
            QCOMPARE(answers.fileDialogs(), QStringList{QStringLiteral("匯入清單")});
            QCOMPARE(answers.boxes(),
                     QStringList{QStringLiteral(
                         "已新增 1 台電腦，略過 0 台已在清單中的電腦，0 行資料無效。")});
        }
        // Pending deletions carried out; then the menu again, for the export.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        {
            ModalAnswers answers(out);
            QVERIFY(window.chooseFromMenu(-1, "miExport"));
            // Two machines: the one from kSettings and the alpha imported above.
            QCOMPARE(
                answers.boxes(),
                QStringList{
                    QStringLiteral("已匯出 2 台電腦到 %1。").arg(QDir::toNativeSeparators(out))});
        }
        // The imported machine is written with 0, since an ethers file says nothing of ticks and
        // the import left it unticked.
        QCOMPARE(readFile(out), QByteArray("MAC,Name,Checked\r\n001A2B3C4D5E,Server,1\r\n"
                                           "080020010203,alpha,0\r\n"));
        // A change after the import reaches the file at the end.
        QTest::mouseClick(window.lbMac()->viewport(), Qt::LeftButton, {},
                          window.lbMac()->checkBoxRect(1).center());
        // No ModalAnswers is alive any more, so a real box during the closing would wait for an
        // answer that never comes.
        MessageBoxes::setHeadless(true);
        QCOMPARE(window.destroy(), 0);
        // Row 1 is alpha, which the import left unticked; the click on its check box must show up
        // as 1 in the file.
        QVERIFY2(window.readSettings().contains("080020010203=1"),
                 window.readSettings().constData());
    }

    // Qt's own texts in the file dialogs speak the window's language; the
    // dialogs open at home first, then where the last file was chosen.
    void fileDialogsAsAUserMeetsThem_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QStringList>("texts");
        // These labels come from Qt's own file dialog and not from the program, so they show
        // whether Qt's translation follows the window's language.
        QTest::newRow("Chinese") << UiLanguage::TraditionalChinese
                                 << QStringList{QStringLiteral("尋找於："),
                                                QStringLiteral("檔案型態："),
                                                QStringLiteral("取消")};
        QTest::newRow("English") << UiLanguage::English
                                 << QStringList{QStringLiteral("Look in:"),
                                                QStringLiteral("Files of type:"),
                                                QStringLiteral("Cancel")};
    }
    // Runs an import and then an export in one window, since the second dialog's folder depends on
    // the first one's choice.
    void fileDialogsAsAUserMeetsThem()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QStringList, texts);
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        // On Unix, QDir::homePath() reads HOME, so the first dialog's folder can be foretold and
        // the real home stays out of the test. It is set before the window is built.
        qputenv("HOME", QFile::encodeName(home.path()));
        // Runs on an early return too. oldHome is declared before the guard, so the reference is
        // still valid when it fires.
        const auto restore = qScopeGuard([&oldHome] { qputenv("HOME", oldHome); });
        MainWindowFixture window(kSettings, {}, language);
        QVERIFY(window.show());
        MessageBoxes::setHeadless(false);
        const auto headless = qScopeGuard([] { MessageBoxes::setHeadless(true); });
        // A folder other than the home one, or the move from the first dialog's folder to the
        // second's could not be seen.
        QTemporaryDir lists;
        const QString list = lists.filePath(QStringLiteral("ethers"));
        QVERIFY(writeFile(list, "08:00:20:01:02:03 alpha\n"));
        {
            ModalAnswers answers(list);
            QVERIFY(window.chooseFromMenu(-1, "miImport"));
            QCOMPARE(answers.fileDialogFolders(),
                     QStringList{QDir(QDir::homePath()).absolutePath()});
            for (const QString& text : texts)
                QVERIFY2(answers.fileDialogTexts().value(0).contains(text),
                         qPrintable(answers.fileDialogTexts().value(0).join(u'|')));
        }
        // Objects given to deleteLater() wait for an event loop, and none runs between these
        // steps. Deleting them now makes the second dialog manage without what the first one left
        // behind.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            // A bare name is resolved against the folder the dialog is in, so the file lands
            // beside the imported one, where the last check looks for it.
            ModalAnswers answers(QStringLiteral("out.csv"));
            QVERIFY(window.chooseFromMenu(-1, "miExport"));
            QCOMPARE(answers.fileDialogFolders(), QStringList{QDir(lists.path()).absolutePath()});
        }
        // Three line ends: the heading, Server and alpha.
        QCOMPARE(readFile(lists.filePath(QStringLiteral("out.csv"))).count("\r\n"), 3);
    }

    void exportWritesTheList()
    {
        // The third would not come back: named, as the command line names it.
        MainWindowFixture window(
            loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab, 2", "Lab printer=x"},
                             {"001A2B3C4D5E=1", "00E0AB123456=0"}));
        MenuWithItems menu(window);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        ListFileActions::setNextFileName(path);
        menu.item("miExport")->trigger();
        // Two of the three entries have a MAC address and are exported. "Lab printer" is none, so
        // the box names that entry by its position in the list.
        QCOMPARE(shown(Kind::Message),
                 QStringList{QStringLiteral("已匯出 2 台電腦到 %1。\n"
                                            "第 3 筆未匯出：MAC位址錯誤「Lab printer」")
                                 .arg(QDir::toNativeSeparators(path))});
        // The comma in "Lab, 2" is part of the name, so the field is quoted; otherwise a reader
        // would see it as two columns.
        QCOMPARE(readFile(path), QByteArray("MAC,Name,Checked\r\n001A2B3C4D5E,Server,1\r\n"
                                            "00E0AB123456,\"Lab, 2\",0\r\n"));

        // The folder in this path was never created, so the file cannot be opened for writing.
        ListFileActions::setNextFileName(dir.filePath(QStringLiteral("no folder/out.csv")));
        menu.item("miExport")->trigger();
        QCOMPARE(shown(Kind::Error).size(), 1);
        QVERIFY2(shown(Kind::Error).first().startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(shown(Kind::Error).first()));

        // Never over the list itself, as the command line's export.
        const QByteArray settings = window.readSettings();
        // The settings file exists and can be written, so it takes a check of its own to refuse
        // it.
        ListFileActions::setNextFileName(window.settingsPath());
        menu.item("miExport")->trigger();
        // The refusal before this one is still in the history, so the new one is the second and
        // last() picks it.
        QCOMPARE(shown(Kind::Error).size(), 2);
        QVERIFY2(shown(Kind::Error)
                     .last()
                     .endsWith(QStringLiteral(": that is the program's own settings file.")),
                 qPrintable(shown(Kind::Error).last()));
        QCOMPARE(window.readSettings(), settings);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The .moc file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestListFileActions)
#include "tst_listfileactions.moc"
