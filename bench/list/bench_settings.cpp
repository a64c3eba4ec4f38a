// Load and save of the settings file with 10,000 and 100,000 entries, on
// real files in a temporary folder, through loadSettings and saveSettings.
// The rows without "events" measure the settings layer alone (its pauses
// for events cost nothing); the rows with "events" let each pause run a real
// QCoreApplication::processEvents(), as the program does.
//
//   bench_settings -median 5
//   bench_settings -median 7 -perf -perfcounter task-clock   (CPU time only,
//       steadier on a shared machine; leaves out the wait for the disk)
#include "core/machines/MachineList.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

class BenchHost
{
public:
    explicit BenchHost(bool events) : m_events(events) {}

    SavedWindow last{10, 20, kDefaultHostText, "00E0AB123456", "Lab 2"};
    MachineList list;

    void load(const QString& path) { last = loadSettings(bytesOf(path), list, eventPass()); }
    void save(const QString& path) { saveSettings(bytesOf(path), last, list, eventPass()); }

private:
    static std::filesystem::path bytesOf(const QString& path)
    {
        return QFile::encodeName(path).toStdString();
    }
    EventPass eventPass() const
    {
        if (!m_events) {
            return {};
        }
        return [] { QCoreApplication::processEvents(); };
    }

    bool m_events;
};

void fill(MachineList& list, int count)
{
    std::vector<MachineEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        entries.push_back(MachineEntry::fromParts(
            QByteArray::number(0x00E0AB000000LL + i, 16).rightJustified(12, '0').toUpper(),
            "PC " + QByteArray::number(i)));
    }
    list.clearEntries();
    list.appendEntries(std::move(entries));
    for (int i = 0; i < count; i += 3) {
        list.setEntryChecked(i, true);
    }
}

} // namespace

class BenchSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
#ifdef __GLIBC__
        // Between iterations glibc would hand the freed lines back to the
        // system and fault them in again (310,000 page faults in one run of
        // saveNewFile:100000, most of the time at 10,000 entries). A run of
        // the program saves once; these figures are of its own work.
        mallopt(M_MMAP_THRESHOLD, 64 << 20);
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
#endif
    }
    void load_data()
    {
        rows();
    }
    void load();
    void saveNewFile_data()
    {
        rows();
    }
    void saveNewFile();
    void saveChangedMarks_data()
    {
        rows();
    }
    void saveChangedMarks();

private:
    static void rows()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("events");
        QTest::newRow("10000") << 10000 << false;
        QTest::newRow("100000") << 100000 << false;
        QTest::newRow("10000 events") << 10000 << true;
        QTest::newRow("100000 events") << 100000 << true;
    }
    QString path(int count) const
    {
        return m_dir.filePath(QStringLiteral("Arvale%1.ini").arg(count));
    }

    QTemporaryDir m_dir;
};

void BenchSettings::load()
{
    QFETCH(int, count);
    QFETCH(bool, events);
    {
        BenchHost host(false);
        fill(host.list, count);
        QFile::remove(path(count));
        host.save(path(count));
    }
    BenchHost host(events);
    host.load(path(count)); // warm-up
    QBENCHMARK
    {
        host.load(path(count));
    }
    QCOMPARE(host.list.entryCount(), count);
    QCOMPARE(host.list.countCheckedEntries(), (count + 2) / 3);
}

void BenchSettings::saveNewFile()
{
    QFETCH(int, count);
    QFETCH(bool, events);
    BenchHost host(events);
    fill(host.list, count);
    host.save(path(count)); // warm-up
    QBENCHMARK
    {
        QFile::remove(path(count));
        host.save(path(count));
    }
    QVERIFY(QFile(path(count)).size() > count * 30);
}

void BenchSettings::saveChangedMarks()
{
    QFETCH(int, count);
    QFETCH(bool, events);
    BenchHost host(events);
    fill(host.list, count);
    QFile::remove(path(count));
    host.save(path(count));
    bool checked = false;
    QBENCHMARK
    {
        // All marks flip, so the [CheckList] lines are rewritten in place.
        checked = !checked;
        if (checked) {
            host.list.checkAllEntries();
        } else {
            host.list.uncheckAllEntries();
        }
        host.save(path(count));
    }
    BenchHost loaded(false);
    loaded.load(path(count));
    QCOMPARE(loaded.list.countCheckedEntries(), checked ? count : 0);
}

QTEST_GUILESS_MAIN(BenchSettings)
#include "bench_settings.moc"
