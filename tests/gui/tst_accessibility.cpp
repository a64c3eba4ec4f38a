// What a screen reader is told of the real window, through QAccessible:
// every control has a name, the labels are their boxes' buddies, and the
// list tells each row's text and check mark.
#include "MainWindowFixture.h"

#include "core/console/Console.h"
#include "core/machines/MachineList.h"
#include "gui/HelpWindow.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Bytes = QList<QByteArray>;

Q_DECLARE_METATYPE(UiLanguage)

namespace {

const Bytes kThree{"001A2B3C4D5E=Server", "00E0AB123456=Lab 2", "A0B1C2D3E4F5=Spare"};

QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

// The controls the keyboard reaches, each with its name, or "" where it has none.
QStringList unnamedControls(QWidget* top)
{
    QStringList unnamed;
    for (QWidget* widget : top->findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(top) ||
            widget->focusProxy())
            continue;
        // The scroll bars and viewports belong to their views.
        if (!widget->objectName().isEmpty() || qobject_cast<QLineEdit*>(widget)) {
            if (accessibleName(widget).trimmed().isEmpty())
                unnamed << QString::fromLatin1(widget->metaObject()->className()) +
                               QLatin1Char(' ') + widget->objectName();
        }
    }
    return unnamed;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setApplicationTitle(QStringLiteral("Arvale")); }

    // The boxes are named by the labels beside them, the MAC box, which has
    // none, by what it holds; in either language.
    void namesOfTheBoxes_data()
    {
        QTest::addColumn<UiLanguage>("language");
        QTest::addColumn<QStringList>("names"); // edHost, edMac, edName, lbMac
        QTest::newRow("Chinese") << UiLanguage::TraditionalChinese
                                 << QStringList{QStringLiteral("廣播IP："),
                                                QStringLiteral("網卡卡號"), QStringLiteral("命名"),
                                                QStringLiteral("電腦清單")};
        QTest::newRow("English") << UiLanguage::English
                                 << QStringList{
                                        QStringLiteral("Send to"), QStringLiteral("MAC address"),
                                        QStringLiteral("Alias"), QStringLiteral("Machine list")};
    }
    void namesOfTheBoxes()
    {
        QFETCH(UiLanguage, language);
        QFETCH(QStringList, names);
        MainWindowFixture w(loopbackSettings(kThree), {}, language);
        QVERIFY(w.show());
        QStringList named;
        for (const char* name : {"edHost", "edMac", "edName", "lbMac"})
            named << accessibleName(w.find<QWidget>(name));
        QCOMPARE(named, names);
        QCOMPARE(w.find<QLabel>("Label1")->buddy(), static_cast<QWidget*>(w.edHost()));
        QCOMPARE(w.find<QLabel>("Label2")->buddy(), static_cast<QWidget*>(w.edName()));
        // A buddy gives no access key: the captions stay as they were.
        QVERIFY(!w.find<QLabel>("Label1")->text().contains(QLatin1Char('&')));
    }

    // Every control the keyboard reaches, in the window, the properties
    // dialog and the help window, has a name.
    void everyControlHasAName()
    {
        MainWindowFixture w(loopbackSettings(kThree));
        QVERIFY(w.show());
        QCOMPARE(unnamedControls(w.window()), QStringList());
        QCOMPARE(accessibleName(w.btWakeUp()), w.btWakeUp()->text());
        MachinePropertiesDialog* dialog = w.openProperties(0);
        QVERIFY(dialog);
        QCOMPARE(unnamedControls(dialog), QStringList());
        dialog->reject();
        HelpWindow help;
        help.show();
        QVERIFY(QTest::qWaitForWindowExposed(&help));
        QCOMPARE(unnamedControls(&help), QStringList());
    }

    // Each row is a child of the list with the row's text and its check
    // mark, and follows a tick.
    void rowsTellTheirTextAndMark()
    {
        MainWindowFixture w(loopbackSettings(kThree, {"00E0AB123456=1"}));
        QVERIFY(w.show());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.lbMac());
        QVERIFY(list);
        QCOMPARE(list->childCount(), 3);
        const auto rowText = [list](int row) {
            QAccessibleInterface* child = list->child(row);
            return child ? child->text(QAccessible::Name) : QString();
        };
        const auto rowState = [list](int row) {
            QAccessibleInterface* child = list->child(row);
            return child ? child->state() : QAccessible::State();
        };
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(rowText(row), QString::fromLatin1(kThree[row]));
            QVERIFY(rowState(row).checkable);
            QCOMPARE(bool(rowState(row).checked), row == 1);
        }
        w.machines().toggleEntryCheck(0);
        QVERIFY(rowState(0).checked);
        w.machines().appendEntry(MachineEntry{"0A0B0C0D0E0F", "Den"});
        QCOMPARE(list->childCount(), 4);
        QCOMPARE(rowText(3), QStringLiteral("0A0B0C0D0E0F=Den"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
