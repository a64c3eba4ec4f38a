/*
 * Tests a list of machines kept as a Qt item model, and the entry type it stores, which splits
 * "MAC=name" text into two byte strings. The list tests drive a fresh list through its public
 * calls, then compare entries, check marks and selection with the expected state, and often count
 * the signals sent on the way. A spy counts only what is emitted after it is created, so its place
 * among the set-up calls matters. Slots ending in _data supply the rows for the slot of the same
 * name. Calls that are refused must throw and leave the list as it was.
 */
#include "core/machines/MachineEntry.h"
#include "core/machines/MachineList.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The Clang check is nested
// because a preprocessor without __has_feature could not parse the call on the same line as the
// test for it.
#define ARVALE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARVALE_ASAN 1
#endif
#endif

#if defined(Q_OS_LINUX) && !defined(ARVALE_ASAN)
#include <sys/resource.h>
// Q_OS_LINUX comes from the Qt headers, so this block has to follow them. AddressSanitizer
// reserves a huge range of addresses for itself and cannot run under a tight RLIMIT_AS, so the
// memory test is skipped there.
#define ARVALE_CAN_LIMIT_MEMORY 1
#endif

using ListOp = std::function<void(MachineList&)>;
// addColumn and QFETCH carry values through Qt's meta-type system, which needs this declaration
// for a type of our own. It must stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(ListOp)

namespace {

// The state that must survive a refused call. Position i of both lists describes row i. Names are
// not held, so two lists that differ only in a name compare equal.
struct Snapshot
{
    QList<QByteArray> macs;
    QList<bool> marks;
    int selected;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const MachineList& list)
{
    Snapshot s{{}, {}, list.selectedEntry()};
    for (int i = 0; i < list.entryCount(); ++i) {
        s.macs.append(list.entry(i).mac);
        s.marks.append(list.isEntryChecked(i));
    }
    return s;
}

// Unchecked entries with these MAC parts and no name.
std::vector<MachineEntry> entriesOf(const QList<QByteArray>& macs)
{
    std::vector<MachineEntry> entries;
    for (const QByteArray& mac : macs) {
        // A repeated MAC gives a second entry; checkMarks relies on that to build two rows with
        // equal content.
        entries.push_back(MachineEntry{mac, {}});
    }
    return entries;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration. The class has no data
// members, so no test depends on what an earlier one left behind.
class TestMachineList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void split_data();
    void split();
    void partsChangeApart();

    void appendAddsLastUncheckedAndKeepsSelection();
    void removeMovesEntriesWithTheirMarks();
    void removeAdjustsSelection();
    void clearEmptiesAndDeselects();
    void checkMarks();
    void checkAllEmitsOneRange();
    void indexOutOfBounds_data();
    void indexOutOfBounds();
    void refusedInsertLeavesListAsItWas();
    void modelRoles();
};

// The first '=' divides the text and later ones belong to the name: "0123456789AA=a=b" gives the
// MAC "0123456789AA" and the name "a=b".
void TestMachineList::split_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("plain") << QByteArray("0123456789AA=Lab 2") << QByteArray("0123456789AA")
                           << QByteArray("Lab 2");
    QTest::newRow("empty name") << QByteArray("0123456789AA=") << QByteArray("0123456789AA")
                                << QByteArray();
    QTest::newRow("name holds =") << QByteArray("0123456789AA=a=b") << QByteArray("0123456789AA")
                                  << QByteArray("a=b");
    QTest::newRow("no mac") << QByteArray("=abc") << QByteArray() << QByteArray("abc");
    // Without any '=' the whole text becomes the name, so "abc" and "=abc" give the same parts.
    // Only "=abc" can be joined back to its text, which is why split() checks text() under a
    // condition.
    QTest::newRow("no =") << QByteArray("abc") << QByteArray() << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // Big5 "許功蓋": trailing bytes 0x5C, 0x5C... never mistaken for '='.
    QTest::newRow("big5 name") << QByteArray("001122334455=\xB3\\\xA5\\\xBB\\")
                               << QByteArray("001122334455") << QByteArray("\xB3\\\xA5\\\xBB\\");
    QTest::newRow("utf8 name") << QByteArray("001122334455=\xE5\xAF\xA6\xE9\xA9\x97=x")
                               << QByteArray("001122334455")
                               << QByteArray("\xE5\xAF\xA6\xE9\xA9\x97=x");
    // The lengths are needed because a QByteArray made from a plain literal ends at the first NUL,
    // here after "a". Seven counts a, NUL, b, =, c, NUL and d.
    QTest::newRow("nul bytes") << QByteArray("a\0b=c\0d", 7) << QByteArray("a\0b", 3)
                               << QByteArray("c\0d", 3);
}

void TestMachineList::split()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, name);
    const MachineEntry entry = MachineEntry::fromText(text);
    QCOMPARE(entry.mac, mac);
    QCOMPARE(entry.name, name);
    QVERIFY(!entry.checked);
    // Building from the two expected parts must give the same entry as parsing the joined text.
    QCOMPARE(MachineEntry::fromParts(mac, name), entry);
    // Every entry the list can hold has its '=': it joins back to the text.
    if (text.contains('=')) {
        QCOMPARE(entry.text(), text);
    }
}

// The two parts of an entry built from views share one block of memory:
// each must still behave as a string of its own.
void TestMachineList::partsChangeApart()
{
    MachineEntry entry = MachineEntry::fromParts("0011223344AA", "Lab 2");
    // qstrlen runs to the first NUL, so 12 proves that the MAC has a terminator of its own and
    // does not run on into the name.
    QCOMPARE(qstrlen(entry.mac.constData()), size_t(12));
    QCOMPARE(qstrlen(entry.name.constData()), size_t(5));

    // The copy is taken before the edits. Growing the MAC by 100 bytes and overwriting a byte of
    // the name must change neither the other part nor this copy.
    const MachineEntry copy = entry;
    entry.mac.append(QByteArray(100, 'F'));
    entry.name[0] = 'l';
    QCOMPARE(entry.mac, "0011223344AA" + QByteArray(100, 'F'));
    QCOMPARE(entry.name, QByteArray("lab 2"));
    QCOMPARE(copy, (MachineEntry{"0011223344AA", "Lab 2"}));

    // The last holder of the block may grow into it.
    MachineEntry alone = MachineEntry::fromParts("0011223344AA", "Lab 2");
    // Releasing the name leaves the MAC as the sole holder, the state in which QByteArray may
    // append in place instead of detaching first.
    alone.name = QByteArray();
    alone.mac.append("=x");
    QCOMPARE(alone.mac, QByteArray("0011223344AA=x"));
    MachineEntry other = MachineEntry::fromParts("0011223344AA", "Lab 2");
    // The mirror case: the MAC lets go, and the name grows towards the front instead of the end.
    other.mac = QByteArray();
    other.name.prepend("The ");
    QCOMPARE(other.name, QByteArray("The Lab 2"));
}

void TestMachineList::appendAddsLastUncheckedAndKeepsSelection()
{
    MachineList list;
    // From here on the tester listens to the model's signals and reports an inconsistent row
    // count, index or insertion as a test failure.
    QAbstractItemModelTester tester(&list);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    list.appendEntry({"A", "1"});
    list.appendEntry({"B", "2"});
    list.setSelectedEntry(1);
    list.setEntryChecked(1, true);
    // Repeats the content of row 1 while that row is checked and selected. A mark or selection
    // tied to content instead of row would show up on row 2.
    list.appendEntry({"B", "2"});

    QCOMPARE(list.entryCount(), 3);
    QCOMPARE(list.entry(2), (MachineEntry{"B", "2", false}));
    QVERIFY(!list.isEntryChecked(2));
    QVERIFY(list.isEntryChecked(1));
    QCOMPARE(list.selectedEntry(), 1);
    QCOMPARE(inserted.count(), 3);
    // Argument 1 of rowsInserted is the first new row: the third append lands in row 2.
    QCOMPARE(inserted.last().at(1).toInt(), 2);

    list.appendEntries({{"C", "3"}, {"D", "4"}});
    QCOMPARE(list.entryCount(), 5);
    QCOMPARE(list.entry(4), (MachineEntry{"D", "4", false}));
    // Two entries added in one call are announced as one insertion, so the count goes from 3 to 4,
    // not 5.
    QCOMPARE(inserted.count(), 4);
    QCOMPARE(list.selectedEntry(), 1);
    QCOMPARE(list.countCheckedEntries(), 1);
}

void TestMachineList::removeMovesEntriesWithTheirMarks()
{
    MachineList list;
    QAbstractItemModelTester tester(&list);
    list.appendEntries(entriesOf({"A", "B", "C"}));
    list.setEntryChecked(0, true);
    list.setEntryChecked(2, true);

    // C moves from row 2 to row 1 and must bring its mark: {true, false, true} becomes {true,
    // true}. A mark left behind at row 1 would read false.
    list.removeEntry(1);
    QCOMPARE(snapshot(list), (Snapshot{{"A", "C"}, {true, true}, -1}));
    list.removeEntry(0);
    // The same index again, because the entry that was in row 1 has moved up to row 0.
    list.removeEntry(0);
    QCOMPARE(list.entryCount(), 0);
    QCOMPARE(list.countCheckedEntries(), 0);
}

void TestMachineList::removeAdjustsSelection()
{
    MachineList list;
    QSignalSpy selection(&list, &MachineList::selectedEntryChanged);
    list.appendEntries(entriesOf({"A", "B", "C", "D"}));

    list.setSelectedEntry(2);
    list.removeEntry(3); // behind the selection
    QCOMPARE(list.selectedEntry(), 2);
    list.removeEntry(0); // before it: the selection follows its entry
    QCOMPARE(list.selectedEntry(), 1);
    QCOMPARE(list.entry(list.selectedEntry()).mac, QByteArray("C"));
    list.removeEntry(1); // the selected entry itself
    QCOMPARE(list.selectedEntry(), -1);
    // The three signals are the selection of row 2, its shift to 1 and its loss at -1. Removing
    // row 3, behind the selection, must stay silent.
    QCOMPARE(selection.count(), 3);
    QCOMPARE(selection.last().at(0).toInt(), -1);
}

void TestMachineList::clearEmptiesAndDeselects()
{
    MachineList list;
    QAbstractItemModelTester tester(&list);
    list.appendEntries(entriesOf({"A", "B"}));
    list.checkAllEntries();
    list.setSelectedEntry(1);
    list.clearEntries();
    QCOMPARE(list.entryCount(), 0);
    QCOMPARE(list.selectedEntry(), -1);
    QCOMPARE(list.countCheckedEntries(), 0);
    // Row 0 was checked before the clearing. A new entry there shows whether an old mark outlived
    // its row.
    list.appendEntry({"A", {}});
    QVERIFY(!list.isEntryChecked(0));
}

void TestMachineList::checkMarks()
{
    MachineList list;
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // Both rows hold the same MAC, so a mark kept by MAC would appear on row 1 as well.
    list.appendEntries(entriesOf({"A", "A"}));

    list.toggleEntryCheck(0);
    QVERIFY(list.isEntryChecked(0));
    QVERIFY(!list.isEntryChecked(1));
    list.toggleEntryCheck(0);
    QVERIFY(!list.isEntryChecked(0));
    list.setEntryChecked(1, true);
    list.setEntryChecked(1, true); // same value: no change, no signal
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).value<QModelIndex>().row(), 1);
    // Argument 2 of dataChanged names the roles affected. Listing the check state alone tells
    // listeners that the text is unchanged.
    QCOMPARE(changed.last().at(2).value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    QCOMPARE(list.countCheckedEntries(), 1);
}

void TestMachineList::checkAllEmitsOneRange()
{
    MachineList empty;
    QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
    // An empty list has no first or last row to name in a range, so neither call may emit.
    empty.checkAllEntries();
    empty.uncheckAllEntries();
    QCOMPARE(emptyChanged.count(), 0);
    QCOMPARE(empty.countCheckedEntries(), 0);

    constexpr int n = 100000;
    MachineList list;
    list.appendEntries(std::vector<MachineEntry>(n, MachineEntry{"0011223344AA", "x"}));
    list.setEntryChecked(5, true);
    list.setEntryChecked(n - 3, true);
    // Created after the two single checks above, so that only the bulk calls are counted.
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

    list.checkAllEntries();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    // Rows 5 and n - 3 were checked already, yet one range from 0 to n - 1 covers them too: the
    // range spans the changed rows without being split around unchanged ones.
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), n - 1);
    QCOMPARE(list.countCheckedEntries(), n);

    list.uncheckAllEntries();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(list.countCheckedEntries(), 0);
    // Nothing is checked any more, so the count of signals stays at 2.
    list.uncheckAllEntries();
    QCOMPARE(changed.count(), 2);

    list.setEntryChecked(7, true);
    list.setEntryChecked(9, true);
    changed.clear();
    list.uncheckAllEntries();
    QCOMPARE(changed.count(), 1);
    // The range runs from the first changed row to the last, not over the whole list. Row 8 lies
    // inside it although its mark did not change.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 7);
    QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 9);
}

void TestMachineList::indexOutOfBounds_data()
{
    QTest::addColumn<ListOp>("op");
    QTest::addColumn<int>("index");

    // Taking the call as a ListOp converts each lambda to the column's declared type; a bare
    // lambda streamed into the row would not match it. The index must repeat the one inside the
    // lambda, since the expected message is built from it.
    const auto add = [](const char* name, int index, ListOp op) {
        QTest::newRow(name) << op << index;
    };
    add("entry -1", -1, [](MachineList& l) { l.entry(-1); });
    add("entry count", 3, [](MachineList& l) { l.entry(3); });
    add("isEntryChecked count", 3, [](MachineList& l) { l.isEntryChecked(3); });
    add("setEntryChecked -1", -1, [](MachineList& l) { l.setEntryChecked(-1, true); });
    add("toggleEntryCheck 7", 7, [](MachineList& l) { l.toggleEntryCheck(7); });
    add("removeEntry -1", -1, [](MachineList& l) { l.removeEntry(-1); });
    add("removeEntry count", 3, [](MachineList& l) { l.removeEntry(3); });
    // Uses -2 because -1 is what selectedEntry() returns when nothing is selected.
    add("setSelectedEntry -2", -2, [](MachineList& l) { l.setSelectedEntry(-2); });
    add("setSelectedEntry count", 3, [](MachineList& l) { l.setSelectedEntry(3); });
}

void TestMachineList::indexOutOfBounds()
{
    QFETCH(ListOp, op);
    QFETCH(int, index);

    MachineList list;
    list.appendEntries(entriesOf({"A", "B", "C"}));
    // A mark and a selection give the refused call something to disturb; the spies come later so
    // that this set-up is not counted.
    list.setEntryChecked(1, true);
    list.setSelectedEntry(2);
    const Snapshot before = snapshot(list);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QSignalSpy selection(&list, &MachineList::selectedEntryChanged);

    try {
        op(list);
        // Reached only when the call returned normally, which is a failure for every row of this
        // test.
        QFAIL("no error");
    } catch (const std::out_of_range& e) {
        QCOMPARE(QByteArray(e.what()),
                 "List index out of bounds (" + QByteArray::number(index) + ")");
    }
    QCOMPARE(snapshot(list), before);
    // Counts cannot be negative, so a sum of zero means that each of the three signals stayed
    // silent.
    QCOMPARE(removed.count() + changed.count() + selection.count(), 0);
}

void TestMachineList::refusedInsertLeavesListAsItWas()
{
#ifndef ARVALE_CAN_LIMIT_MEMORY
    QSKIP("needs an address-space limit, which sanitizers and this platform do not allow");
#else
    // A list whose next growth cannot be had from the system.
    MachineList list;
    // With 1,048,576 entries, enlarging the storage takes a block far beyond the 8 MiB of headroom
    // granted below.
    list.appendEntries(std::vector<MachineEntry>(1 << 20, MachineEntry{"0011223344AA", "x"}));
    list.setEntryChecked(0, true);
    list.setSelectedEntry(3);
    const int count = list.entryCount();
    QSignalSpy announced(&list, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);

    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_AS, &old) == 0);
    long pages = 0;
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        QVERIFY(statm.open(QIODevice::ReadOnly));
        // The first field of statm is the total program size in pages. If the read gave nothing,
        // value(0) is empty and toLong() returns 0, which the check below catches.
        pages = statm.readAll().split(' ').value(0).toLong();
    }
    QVERIFY(pages > 0);
    // Built before the limit is lowered, so that making it needs no memory under the limit.
    const MachineEntry added{"FFEEDDCCBBAA", "new"};
    rlimit tight = old;
    // Current size plus 8 MiB, counting 4096 bytes a page: 50000 pages give 204800000 + 8388608 =
    // 213188608 bytes. Only the soft limit is lowered; the hard one stays, so the process may
    // raise it again.
    tight.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (8 << 20);
    QVERIFY(setrlimit(RLIMIT_AS, &tight) == 0);
    QByteArray message;
    try {
        // The bound ends the loop after 2097153 appends even if none is refused. The message then
        // stays empty and the comparison below fails.
        while (list.entryCount() < count + 1 + (1 << 21)) {
            list.appendEntry(added);
        }
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    // Restored before any comparison, because a failed QCOMPARE leaves the function and the later
    // tests would run under the tight limit.
    setrlimit(RLIMIT_AS, &old);

    QCOMPARE(message, QByteArray("Unable to insert a line"));
    // What fitted before the refusal is there; the refused entry was never announced.
    QCOMPARE(announced.count(), list.entryCount() - count);
    QCOMPARE(inserted.count(), announced.count());
    QCOMPARE(list.entry(count - 1), (MachineEntry{"0011223344AA", "x"}));
    for (int i = count; i < list.entryCount(); ++i) {
        QCOMPARE(list.entry(i), added);
    }
    QVERIFY(list.isEntryChecked(0));
    QCOMPARE(list.selectedEntry(), 3);
#endif
}

// Reads and writes the list as a view would, through indexes, roles and flags.
void TestMachineList::modelRoles()
{
    MachineList list;
    QAbstractItemModelTester tester(&list);
    list.appendEntry({"00E0AB123456", "\xE5\xAF\xA6\xE9\xA9\x97\xE5\xAE\xA4"});
    const QModelIndex at = list.index(0, 0);

    QCOMPARE(list.rowCount(), 1);
    // The list is flat: a valid parent index has no rows beneath it.
    QCOMPARE(list.rowCount(at), 0);
    QCOMPARE(at.data(Qt::DisplayRole).toString(),
             QString::fromLocal8Bit("00E0AB123456=\xE5\xAF\xA6\xE9\xA9\x97\xE5\xAE\xA4"));
    // This role hands out the stored bytes, while the display role above decodes them with the
    // local 8-bit encoding. The expected display text goes through the same decoding, so both
    // sides follow the locale.
    QCOMPARE(at.data(MachineList::EntryTextRole).toByteArray(),
             QByteArray("00E0AB123456=\xE5\xAF\xA6\xE9\xA9\x97\xE5\xAE\xA4"));
    QCOMPARE(at.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    const Qt::ItemFlags flags = list.flags(at);
    QVERIFY(flags.testFlag(Qt::ItemIsUserCheckable));
    QVERIFY(!flags.testFlag(Qt::ItemIsUserTristate));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    QVERIFY(list.setData(at, int(Qt::Checked), Qt::CheckStateRole));
    QVERIFY(list.isEntryChecked(0));
    QCOMPARE(at.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A partial state and a role other than the check state are refused with false, and neither
    // may touch the mark or emit a signal.
    QVERIFY(!list.setData(at, int(Qt::PartiallyChecked), Qt::CheckStateRole));
    QVERIFY(!list.setData(at, QStringLiteral("x"), Qt::DisplayRole));
    QVERIFY(list.isEntryChecked(0));
    // The state arrives here as the enum and above as an int; both forms must be accepted.
    QVERIFY(list.setData(at, QVariant::fromValue(Qt::Unchecked), Qt::CheckStateRole));
    QVERIFY(!list.isEntryChecked(0));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(list.entry(0).text(), QByteArray("00E0AB123456=\xE5\xAF\xA6\xE9\xA9\x97\xE5\xAE\xA4"));
}

// Runs under QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestMachineList)
#include "tst_machinelist.moc"
