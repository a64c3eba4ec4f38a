// The list view alone: which user actions select, toggle and raise the two
// notices, and that changes made by the program raise nothing.
#include "core/machines/MachineList.h"
#include "gui/MachineListView.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A point 40 pixels right of the check box at the same height, so that a press there lands on the
// row but not on the box.
QPoint textPoint(MachineListView& view, int row)
{
    const QRect box = view.checkBoxRect(row);
    return QPoint(box.right() + 40, box.center().y());
}

// The middle of the check box, where a press is meant to toggle the entry.
QPoint boxPoint(MachineListView& view, int row)
{
    return view.checkBoxRect(row).center();
}

// What a real double click delivers to a widget: press, release, then the
// second press as a double-click event, and its release.
void doubleClick(QWidget* viewport, const QPoint& pos)
{
    QTest::mousePress(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
}

} // namespace

// Every test starts from init(): alpha, beta, gamma and delta in rows 0 to 3, nothing ticked or
// selected, and both spies at zero. The tests send input to the view and read the outcome from the
// list.
class TestMachineListView : public QObject
{
    Q_OBJECT

    std::unique_ptr<MachineList> machines;
    // Built on *machines and declared after it: members are destroyed in reverse order, so the
    // view goes before the list it shows.
    std::unique_ptr<MachineListView> view;
    // Not owned. init() takes it from the view for each test, so it must not be used across tests.
    MachineList* list = nullptr;
    std::unique_ptr<QSignalSpy> clicked;
    std::unique_ptr<QSignalSpy> doubleClicked;

private Q_SLOTS:
    // Qt Test calls this before each test function and, for a test with a table, before each row.
    void init()
    {
        // The old view must be gone before the next line replaces the list it was built on.
        view.reset();
        machines = std::make_unique<MachineList>();
        view = std::make_unique<MachineListView>(*machines);
        // The height has to leave room under the four rows: otherButtonsAndEmptySpaceDoNothing()
        // clicks 30 pixels below the last one.
        view->resize(327, 184);
        list = &view->machines();
        // The texts are picked for typeAhead(): rows 1 and 3 share ten characters, row 2 parts
        // from them at the third, and row 0 is the only address that does not begin with 0.
        list->appendEntries({{"AA0000000001", "alpha"},
                             {"0011223344AA", "beta"},
                             {"00AB00000002", "gamma"},
                             {"0011223344BB", "delta"}});
        view->show();
        // Waits until the window is on the screen, since the tests take click points from the
        // rows' geometry.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        // Created after the entries are in, so whatever building the list does is not counted.
        clicked = std::make_unique<QSignalSpy>(view.get(), &MachineListView::entryClicked);
        doubleClicked =
            std::make_unique<QSignalSpy>(view.get(), &MachineListView::entryDoubleClicked);
    }

    void cleanup()
    {
        // The spies listen to the view, so they are dropped before it.
        clicked.reset();
        doubleClicked.reset();
        view.reset();
    }

    void pressSelectsAndTogglesOnTheBoxOnly()
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(*view, 1));
        QCOMPARE(list->selectedEntry(), 1);
        QCOMPARE(list->isEntryChecked(1), false);
        QCOMPARE(clicked->count(), 1);

        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, boxPoint(*view, 2));
        QCOMPARE(list->selectedEntry(), 2);
        QCOMPARE(list->isEntryChecked(2), true);
        QCOMPARE(list->countCheckedEntries(), 1);
        QCOMPARE(clicked->count(), 2);
        // The list keeps a selected entry and the view has Qt's selection model; both must name
        // the same row. With nothing selected, value(0) is an invalid index whose row is -1.
        QCOMPARE(view->selectionModel()->selectedIndexes().value(0).row(), 2);

        // Pressing the selected entry again still tells the window.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(*view, 2));
        QCOMPARE(clicked->count(), 3);
        QCOMPARE(doubleClicked->count(), 0);
    }

    void otherButtonsAndEmptySpaceDoNothing()
    {
        // Aimed at a check box, so a right click that toggled or selected would show.
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, boxPoint(*view, 0));
        const QPoint below(textPoint(*view, 3).x(), view->visualRect(list->index(3)).bottom() + 30);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(list->selectedEntry(), -1);
        QCOMPARE(list->countCheckedEntries(), 0);
        QCOMPARE(clicked->count(), 0);
    }

    void doubleClickSignalsOnceAndTheSecondPressTogglesTheBox_data()
    {
        QTest::addColumn<bool>("onBox");
        QTest::addColumn<bool>("markAfter");
        // Without the window's handler: on the text nothing changes, on the
        // box the two presses cancel out.
        QTest::newRow("text") << false << false;
        // The first press ticks the box and the second clears it, so the mark ends as it began.
        QTest::newRow("check box") << true << false;
    }

    void doubleClickSignalsOnceAndTheSecondPressTogglesTheBox()
    {
        QFETCH(bool, onBox);
        QFETCH(bool, markAfter);
        int toggles = 0;
        // The final mark alone cannot tell two toggles from none. Counting dataChanged can: two on
        // the box, none on the text.
        connect(list, &QAbstractItemModel::dataChanged, this, [&toggles] { ++toggles; });
        doubleClick(view->viewport(), onBox ? boxPoint(*view, 1) : textPoint(*view, 1));
        QCOMPARE(doubleClicked->count(), 1);
        QCOMPARE(list->selectedEntry(), 1);
        QCOMPARE(list->isEntryChecked(1), markAfter);
        QCOMPARE(toggles, onBox ? 2 : 0);
    }

    // Space does nothing while no entry is selected. After that it ticks and clears row 3, without
    // an entryClicked notice, as the selection does not move.
    void spaceInvertsTheSelectedEntry()
    {
        view->setFocus();
        QTest::keyClick(view.get(), Qt::Key_Space);
        QCOMPARE(list->countCheckedEntries(), 0);
        list->setSelectedEntry(3);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QCOMPARE(list->isEntryChecked(3), true);
        QTest::keyClick(view.get(), Qt::Key_Space);
        QCOMPARE(list->isEntryChecked(3), false);
        QCOMPARE(clicked->count(), 0);
    }

    void arrowKeysSelect()
    {
        view->setFocus();
        // This click is the first notice and Down is the second, which gives the count of 2 below.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, textPoint(*view, 2));
        QTest::keyClick(view.get(), Qt::Key_Down);
        QCOMPARE(list->selectedEntry(), 3);
        QCOMPARE(clicked->count(), 2);
        // At the end there is nowhere to go: no new selection, no notice.
        QTest::keyClick(view.get(), Qt::Key_Down);
        QCOMPARE(list->selectedEntry(), 3);
        QCOMPARE(clicked->count(), 2);
        QTest::keyClick(view.get(), Qt::Key_Home);
        QCOMPARE(list->selectedEntry(), 0);
        QCOMPARE(clicked->count(), 3);
        QCOMPARE(list->countCheckedEntries(), 0);
    }

    void typeAhead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("selected");
        // Far longer than the typing takes, so the keys join into one search. An interval of 0
        // makes each key start anew.
        const int together = 600000;
        QTest::newRow("first match, not the next one") << QStringLiteral("0") << together << 1;
        // Joined, "00a" fits only 00AB00000002 in row 2. With interval 0 the last key counts
        // alone, and "a" finds row 0 first.
        QTest::newRow("characters add up") << QStringLiteral("00a") << together << 2;
        QTest::newRow("any case") << QStringLiteral("0011223344bb") << together << 3;
        QTest::newRow("whole text") << QStringLiteral("aa0000000001=ALPHA") << together << 0;
        QTest::newRow("each key a new search") << QStringLiteral("00a") << 0 << 0;
        QTest::newRow("no match keeps the selection") << QStringLiteral("zz") << together << -1;
        QTest::newRow("a name") << QStringLiteral("gam") << together << 2;
        QTest::newRow("a name in any case") << QStringLiteral("DELT") << together << 3;
        // "b" finds beta, then "d" on its own finds delta in row 3.
        QTest::newRow("a name, each key a new search") << QStringLiteral("bd") << 0 << 3;
        QTest::newRow("the middle of a name is no match") << QStringLiteral("mm") << together << -1;
    }

    void typeAhead()
    {
        QFETCH(QString, typed);
        QFETCH(int, interval);
        QFETCH(int, selected);
        view->setTypeAheadInterval(interval);
        view->setFocus();
        QTest::keyClicks(view.get(), typed);
        QCOMPARE(list->selectedEntry(), selected);
        // A notice comes exactly when something was found; for "zz" and "mm" there must be none.
        QCOMPARE(clicked->isEmpty(), selected == -1);
        QCOMPARE(list->countCheckedEntries(), 0);
    }

    // Calls the list's own methods instead of sending input. The view's selection has to follow,
    // yet neither signal may be raised, or the window would take its own changes for the user's.
    void programChangesRaiseNothing()
    {
        list->setEntryChecked(0, true);
        list->checkAllEntries();
        list->uncheckAllEntries();
        list->toggleEntryCheck(2);
        list->setSelectedEntry(1);
        QCOMPARE(view->selectionModel()->selectedIndexes().value(0).row(), 1);
        list->appendEntry({"001122334455", "new"});
        QCOMPARE(list->selectedEntry(), 1);
        // Removing an entry before the selected one: both follow it.
        list->removeEntry(0);
        QCOMPARE(list->selectedEntry(), 0);
        QCOMPARE(view->selectionModel()->selectedIndexes().value(0).row(), 0);
        // Removing the selected one: nothing is selected in either.
        list->removeEntry(0);
        QCOMPARE(list->selectedEntry(), -1);
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
        list->clearEntries();
        QCOMPARE(clicked->count(), 0);
        QCOMPARE(doubleClicked->count(), 0);
    }
};

QTEST_MAIN(TestMachineListView)
#include "tst_machinelistview.moc"
