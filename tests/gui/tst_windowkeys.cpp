// The keys of the main window, typed into the real window: Delete in the
// list, Enter in the MAC and name boxes, F1 and Ctrl+Q anywhere. Each does
// what its button or the close box does, no more.
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "gui/MachineListView.h"
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using Bytes = QList<QByteArray>;

namespace {

const Bytes kThree{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"};

Bytes entries(const MachineList& list)
{
    Bytes out;
    for (int i = 0; i < list.entryCount(); ++i)
        out << list.entry(i).text();
    return out;
}

QStringList boxTexts()
{
    QStringList out;
    for (const MessageBoxes::Record& record : MessageBoxes::history())
        out << record.text;
    return out;
}

QWidget* shownHelp()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("fmHelp") && window->isVisible())
            return window;
    }
    return nullptr;
}

QWidget* controlOf(const MainWindowFixture& w, const QString& name)
{
    return w->findChild<QWidget*>(name);
}

} // namespace

class TestWindowKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }
    void init() { MessageBoxes::clearHistory(); }

    // Delete in the list is the delete button: the selected entry goes, from
    // the list and from the file at once; nothing selected, nothing goes.
    void deleteInTheList()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"00E0AB123456=1"}));
        QVERIFY(w.show());
        MachineListView* list = w.lbMac();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(w.machines()), kThree);
        const QRect row = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->checkBoxRect(1).right() + 40, row.center().y()));
        QCOMPARE(w.machines().selectedEntry(), 1);
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(entries(w.machines()), Bytes({kThree[0], kThree[2]}));
        QVERIFY2(!w.readSettings().contains("00E0AB123456"), w.readSettings().constData());
        QVERIFY(MessageBoxes::history().isEmpty());
        // In a box, Delete is the box's own key.
        w.edName()->setFocus();
        w.edName()->setText(QStringLiteral("abc"));
        w.edName()->setCursorPosition(0);
        QTest::keyClick(w.edName(), Qt::Key_Delete);
        QCOMPARE(w.edName()->text(), QStringLiteral("bc"));
        QCOMPARE(w.machines().entryCount(), 2);
    }

    // Enter in the MAC or name box is the add button, its refusals included;
    // in the host box it is nothing.
    void enterInTheBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("mac");
        QTest::addColumn<Bytes>("added");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("Return in the MAC box") << "edMac" << int(Qt::Key_Return) << "0123456789AA"
                                               << Bytes{"0123456789AA=Den"} << QStringList();
        QTest::newRow("Enter in the name box") << "edName" << int(Qt::Key_Enter) << "0123456789AA"
                                               << Bytes{"0123456789AA=Den"} << QStringList();
        QTest::newRow("a short MAC") << "edMac" << int(Qt::Key_Return) << "0123" << Bytes()
                                     << QStringList{QStringLiteral("MAC位址資料長度錯誤！")};
        QTest::newRow("no hex digit")
            << "edName" << int(Qt::Key_Return) << "0123456789AX" << Bytes()
            << QStringList{QStringLiteral("MAC位址資料內容錯誤！")};
        QTest::newRow("the host box")
            << "edHost" << int(Qt::Key_Return) << "0123456789AA" << Bytes() << QStringList();
    }
    void enterInTheBoxes()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(QString, mac);
        QFETCH(Bytes, added);
        QFETCH(QStringList, boxes);
        MainWindowFixture w(loopbackSettings({"001A2B3C4D5E=Server"}));
        QVERIFY(w.show());
        w.edMac()->setText(mac);
        w.edName()->setText(QStringLiteral("Den"));
        auto* edit = qobject_cast<QLineEdit*>(controlOf(w, box));
        QVERIFY(edit);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key(key));
        QCOMPARE(entries(w.machines()), Bytes{"001A2B3C4D5E=Server"} + added);
        QCOMPARE(boxTexts(), boxes);
        // The boxes keep their texts, as after the button.
        QCOMPARE(w.edMac()->text(), mac);
        QCOMPARE(w.edName()->text(), QStringLiteral("Den"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    }

    // F1 opens the help window from wherever the focus is.
    void f1OpensTheHelp_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::newRow("the list") << "lbMac";
        QTest::newRow("the MAC box") << "edMac";
        QTest::newRow("the wake button") << "btWakeUp";
    }
    void f1OpensTheHelp()
    {
        QFETCH(QString, focus);
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        QWidget* control = controlOf(w, focus);
        QVERIFY(control);
        control->setFocus();
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &poll, [&] {
            if (QWidget* help = shownHelp()) {
                seen = true;
                help->close();
            }
        });
        poll.start(10);
        QTest::keyClick(control, Qt::Key_F1);
        poll.stop();
        QVERIFY(seen);
        QVERIFY(!shownHelp());
        QCOMPARE(entries(w.machines()), kThree);
        QVERIFY(w->isVisible());
    }

    // Ctrl+Q is the close box: the window closes and the run is asked to end,
    // whatever has the focus; the end still saves.
    void ctrlQCloses_data() { f1OpensTheHelp_data(); }
    void ctrlQCloses()
    {
        QFETCH(QString, focus);
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        QWidget* control = controlOf(w, focus);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(w.session().isEndRequested());
        QVERIFY(!w->isVisible());
        QCOMPARE(w.destroy(), 0);
        QVERIFY(w.readSettings().contains("[MacList]\r\n001A2B3C4D5E=Server\r\n"));
    }
};

QTEST_MAIN(TestWindowKeys)
#include "tst_windowkeys.moc"
