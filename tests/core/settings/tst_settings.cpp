/*
 * Runs loadSettings, saveSettings and removeSavedEntry on real Arvale.ini files in a temporary
 * folder and compares the bytes on disk as well as the values read. FakeHost plays the running
 * program: it holds the window values and a real MachineList, hands them to those functions and
 * counts their event callback, in which a test may change the list. Many tests load a file, save
 * it and load it into a second FakeHost, which shows what the next start would get. The folder is
 * shared by all tests and init clears only Arvale.ini, so a test that creates anything else there
 * has to remove it.
 */
#include "ByteFiles.h"
#include "PermissionBound.h"
#include "core/machines/MachineEntry.h"
#include "core/machines/MachineList.h"
#include "core/settings/Settings.h"
#include "core/storage/FileReadError.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Uses the bytes that Qt itself would open, so the settings code and the helpers here mean the
// same file.
std::filesystem::path pathOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The marker keeps a missing file apart from an empty one, so a comparison with expected bytes
// cannot pass by accident.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Creates the file or replaces all of its content. A short write counts as a failure. The file is
// closed on return, so the code under test sees all the bytes.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Ends every line, the last one too, and an empty element becomes a blank line: {"A", ""} gives
// "A\r\n\r\n". Files without a final line end are therefore written as plain literals.
QByteArray crlf(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines) {
        bytes += line + "\r\n";
    }
    return bytes;
}

// The number form loses leading zeros, hence the padding: 0 gives 001122000000 and 1999 gives
// 0011220007CF. Different numbers give different keys, so no two of these entries share a line in
// the file.
QByteArray macOf(int i)
{
    return QByteArray::number(0x001122000000LL + i, 16).rightJustified(12, '0').toUpper();
}

// One run's state as the settings see it, with a real list.
// Entries as typed: "MAC=name".
std::vector<MachineEntry> entriesOf(const QList<QByteArray>& texts)
{
    std::vector<MachineEntry> entries;
    for (const QByteArray& text : texts) {
        entries.push_back(MachineEntry::fromText(text));
    }
    return entries;
}

// Passes its own state to the settings functions and takes back what they return. Loads and saves
// work on the same list object that the event callback can reach, as in a running program.
class FakeHost
{
public:
    // The starting values differ from what a load gives for a missing file (-1, the default host
    // text, empty texts). A test can so tell values that were loaded from values that were never
    // touched.
    int top = 0;
    int left = 0;
    QByteArray host = "unset";
    QByteArray mac = "unset";
    QByteArray name = "unset";
    MachineList list;
    // Counts the callbacks of loads and saves together and is never reset, so a test that wants
    // one number reads it before the next call.
    int events = 0;
    // Called in the middle of a load or save, after the count has gone up. It gets the host, so it
    // can remove entries while the settings code is still walking the list.
    std::function<void(FakeHost&)> onEvents;

    void load(const QString& path) { load(pathOf(path)); }
    // The list is filled by the call itself, while the window values come back as its result. When
    // the call throws, the assignments below are not reached and the five fields keep what they
    // had. The overload that takes a path serves names that a QString cannot hold.
    void load(const std::filesystem::path& path)
    {
        const SavedWindow last = loadSettings(path, list, [this] { eventPass(); });
        top = last.top;
        left = last.left;
        host = last.hostText;
        mac = last.macText;
        name = last.nameText;
    }
    void save(const QString& path) { save(pathOf(path)); }
    void save(const std::filesystem::path& path)
    {
        // The braces fill SavedWindow by position: host, then mac, then name, although the file
        // has Name before Mac. All three are byte arrays, so a swapped pair would compile.
        saveSettings(path, SavedWindow{top, left, host, mac, name}, list, [this] { eventPass(); });
    }

    // Replaces the whole list. The marks apply to the first entries, and those beyond the end of
    // checks stay unticked. There must not be more marks than entries.
    void setEntries(const QList<QByteArray>& texts, const QList<bool>& checks = {})
    {
        list.clearEntries();
        list.appendEntries(entriesOf(texts));
        for (int i = 0; i < checks.size(); ++i) {
            list.setEntryChecked(i, checks[i]);
        }
    }
    // Gives each entry as "MAC=name", the form of a line in the file, so tests can compare the
    // list with the lines they wrote.
    QList<QByteArray> entries() const
    {
        QList<QByteArray> texts;
        for (int i = 0; i < list.entryCount(); ++i) {
            texts.append(list.entry(i).text());
        }
        return texts;
    }
    QList<bool> checks() const
    {
        QList<bool> marks;
        for (int i = 0; i < list.entryCount(); ++i) {
            marks.append(list.isEntryChecked(i));
        }
        return marks;
    }

private:
    void eventPass()
    {
        ++events;
        if (onEvents) {
            onEvents(*this);
        }
    }
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    // QTest runs these slots in the order declared here. It takes the rows of a test from the slot
    // of the same name with _data added, and calls init before each row.
    void noFileGivesDefaults_data();
    void noFileGivesDefaults();
    void unreadableFile_data();
    void unreadableFile();
    void byteNamedFolders_data();
    void byteNamedFolders();
    void loadEventPasses();
    void saveEventPasses();
    void exampleFileByteForByte();
    void load_data();
    void load();
    void saveAndReload_data();
    void saveAndReload();
    void saveIntoExistingFile_data();
    void saveIntoExistingFile();
    void removeOneOfTwoEntriesWithTheSameMac();
    void removeReportsFailures();
    void allOf2000EntriesLoad();
    void eventsThatRemoveEntries();
    void saveWhereNothingCanBeWritten_data();
    void saveWhereNothingCanBeWritten();
    void saveFailingMidwayKeepsTheOldFile();
    void anyBytesLoadAndSaveKeepsEntries_data();
    void anyBytesLoadAndSaveKeepsEntries();

private:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Arvale.ini")); }

    // Made with the test object and deleted with it, so it lasts through all tests of a run.
    QTemporaryDir m_dir;
};

void TestSettings::init()
{
    QVERIFY(m_dir.isValid());
    // The result is ignored, because most often there is no file. A symbolic link is itself
    // removed, not its target. A folder of this name would stay, so a test that makes one has to
    // delete it.
    QFile::remove(iniPath());
}

void TestSettings::noFileGivesDefaults_data()
{
    QTest::addColumn<bool>("danglingLink");
    QTest::newRow("no file") << false;
    QTest::newRow("a symbolic link to nothing") << true;
}

void TestSettings::noFileGivesDefaults()
{
    QFETCH(bool, danglingLink);
    const QByteArray path = QFile::encodeName(iniPath());
#ifdef Q_OS_UNIX
    if (danglingLink)
        QCOMPARE(::symlink("nothing.ini", path.constData()), 0);
#else
    if (danglingLink)
        QSKIP("symbolic links: Unix");
#endif
    // Listed after the link is made, so in both rows the later comparison shows only what the load
    // did.
    const QList<QByteArray> entries = folderEntries(QFile::encodeName(m_dir.path()));
    FakeHost host;
    // A selected entry is put in first: a load without a file has to empty the list and drop the
    // selection, not leave the old state standing.
    host.setEntries({"A=1"});
    host.list.setSelectedEntry(0);
    host.load(iniPath());

    QCOMPARE(host.top, -1);
    QCOMPARE(host.left, -1);
    QCOMPARE(host.host, QByteArray(kDefaultHostText));
    // Also pins the text itself. With only the constant on both sides, a changed default would go
    // unnoticed.
    QCOMPARE(host.host, QByteArray("192.168.1.255"));
    QCOMPARE(host.mac, QByteArray());
    QCOMPARE(host.name, QByteArray());
    QCOMPARE(host.list.entryCount(), 0);
    QCOMPARE(host.list.selectedEntry(), -1);
    // This follows links, so in the second row it also shows that the load did not create
    // nothing.ini.
    QVERIFY(!QFile::exists(iniPath()));
    QCOMPARE(folderEntries(QFile::encodeName(m_dir.path())), entries);
}

void TestSettings::unreadableFile_data()
{
    QTest::addColumn<Unreadable>("kind");
    QTest::newRow("mode 0000") << Unreadable::NoPermission;
    QTest::newRow("a folder") << Unreadable::Folder;
    // Opening a FIFO for reading normally waits until someone opens it for writing, so a plain
    // open would hang the test here instead of failing.
    QTest::newRow("a FIFO, no writer") << Unreadable::Fifo;
    // This device gives bytes without end, so a load that read up to the end of the file would
    // never return.
    QTest::newRow("a symbolic link to /dev/zero") << Unreadable::DevZeroLink;
}

// A file that exists but cannot be read is no missing file: the load ends
// with the reason and changes nothing, the save and the removal say they
// cannot write; nothing on disk changes.
void TestSettings::unreadableFile()
{
#ifndef Q_OS_UNIX
    QSKIP("FIFOs and file modes: Unix");
#else
    QFETCH(Unreadable, kind);
    const QByteArray path = QFile::encodeName(iniPath());
    QString why;
    QVERIFY2(
        makeUnreadable(kind, path, crlf({"[Last]", "Host=127.0.0.1", "[MacList]", "A=1"}), &why),
        qPrintable(why));
    // The first call deletes a file, a FIFO or a link, the second a folder, and whichever does not
    // apply simply fails. As a guard it also runs when a comparison returns early, so the next row
    // finds the name free.
    const auto cleanup = qScopeGuard([&] {
        QFile::remove(iniPath());
        QDir(m_dir.path()).rmdir(QStringLiteral("Arvale.ini"));
    });
    const QByteArray before = fileState(path);
    const QList<QByteArray> entries = folderEntries(QFile::encodeName(m_dir.path()));

    FakeHost host;
    host.setEntries({"0011223344AA=kept"});
    QByteArray loadError;
    QByteArray saveError;
    QByteArray removeError;
    {
        // Exists only for the mode 0000 row and only around the three calls. The end of the block
        // drops it before the state of the file is read again below.
        std::optional<PermissionBound> bound;
        if (kind == Unreadable::NoPermission) {
            bound.emplace();
            if (!bound->isValid())
                QSKIP(qPrintable(bound->whyNot()));
        }
        try {
            host.load(iniPath());
        } catch (const FileReadError& e) {
            loadError = e.what();
        }
        try {
            host.save(iniPath());
        } catch (const FileReadError& e) {
            saveError = QByteArray("a read error: ") + e.what();
        } catch (const std::runtime_error& e) {
            saveError = e.what();
        }
        try {
            removeSavedEntry(pathOf(iniPath()), "A");
        } catch (const std::runtime_error& e) {
            removeError = e.what();
        }
    }
    QVERIFY2(loadError.startsWith("Unable to read " + path + ": "), loadError.constData());
    // An exact match: unlike the load, the save and the removal give no reason after the path
    // here.
    QCOMPARE(saveError, "Unable to write to " + path);
    QCOMPARE(removeError, "Unable to write to " + path);
    QCOMPARE(host.host, QByteArray("unset"));
    QCOMPARE(host.entries(), QList<QByteArray>{"0011223344AA=kept"});
    // The host holds one entry, so a save that got as far as walking the list would have called
    // back at least once. Zero shows that both calls gave up before that.
    QCOMPARE(host.events, 0);
    QCOMPARE(fileState(path), before);
    QCOMPARE(folderEntries(QFile::encodeName(m_dir.path())), entries);
#endif
}

void TestSettings::byteNamedFolders_data()
{
    QTest::addColumn<QByteArray>("folder");
    // Should this row fail as well, the fault lies in the handling of files and not in that of
    // names.
    QTest::newRow("ASCII, for comparison") << QByteArray("lab");
    QTest::newRow("invalid UTF-8") << QByteArray("bad\xFF\xFEname");
    // 教室電腦 ("classroom computers") in Big5, as an old school share has it.
    QTest::newRow("Big5") << QByteArray("\xB1\xD0\xAB\xC7\xB9"
                                        "q\xB8\xA3");
}

// A folder name that no QString keeps: the load, the save and the removal
// work on the file in it exactly as anywhere, and nothing appears elsewhere.
void TestSettings::byteNamedFolders()
{
#ifndef Q_OS_UNIX
    QSKIP("paths as bytes: Unix");
#else
    QFETCH(QByteArray, folder);
    const QByteArray base = QFile::encodeName(m_dir.path());
    const QByteArray dir = base + '/' + folder;
    // Made with the system call, since Qt's folder functions take a QString and these bytes would
    // not survive the conversion.
    QCOMPARE(::mkdir(dir.constData(), 0755), 0);
    // Removed even after a failed comparison: the next row expects its own folder to be the only
    // thing in the base folder.
    const auto cleanup = qScopeGuard([&] { removeTree(dir); });
    const QByteArray path = dir + "/Arvale.ini";
    const std::filesystem::path file(path.toStdString());
    QVERIFY(writeBytes(path, crlf({"[Last]", "Host=127.0.0.1", "[MacList]", "0011223344AA=one",
                                   "0011223344BB=two", "[CheckList]", "0011223344AA=1"})));

    FakeHost host;
    host.load(file);
    QCOMPARE(host.host, QByteArray("127.0.0.1"));
    QCOMPARE(host.entries(), (QList<QByteArray>{"0011223344AA=one", "0011223344BB=two"}));
    QCOMPARE(host.checks(), (QList<bool>{true, false}));

    // Removing an entry takes two steps. A save leaves alone the file's lines for entries the list
    // does not have, so dropping it from the list only would bring it back at the next start.
    removeSavedEntry(file, "0011223344AA");
    host.list.removeEntry(0);
    host.list.appendEntry({"0011223344CC", "three"});
    host.save(file);
    // The existing Host line keeps its place and the missing keys of [Last] go in behind it. The
    // second entry never had a check line and now gets =0.
    QCOMPARE(readBytes(path), crlf({"[Last]", "Host=127.0.0.1", "Top=-1", "Left=-1", "Name=",
                                    "Mac=", "[MacList]", "0011223344BB=two", "0011223344CC=three",
                                    "[CheckList]", "0011223344BB=0", "0011223344CC=0"}));
    FakeHost next;
    next.load(file);
    QCOMPARE(next.entries(), (QList<QByteArray>{"0011223344BB=two", "0011223344CC=three"}));
    QCOMPARE(folderEntries(dir), QList<QByteArray>{"Arvale.ini"});
    // A path that lost bytes on its way would have made a second folder beside this one. The line
    // before it shows in the same way that no working file was left in the folder.
    QCOMPARE(folderEntries(base), QList<QByteArray>{folder});
#endif
}

void TestSettings::loadEventPasses()
{
    QVERIFY(writeAll(iniPath(), crlf({"[MacList]", "A=1", "B=2", "[CheckList]", "b=1"})));
    FakeHost host;
    // -1 means that no callback has come yet. Only the first one is recorded, later ones find a
    // value of 0 or more.
    int checkedBeforeEvents = -1;
    host.onEvents = [&](FakeHost& h) {
        if (checkedBeforeEvents < 0) {
            checkedBeforeEvents = h.list.countCheckedEntries();
        }
    };
    host.load(iniPath());
    // One pass for each entry. The key b in the check section belongs to B, since case does not
    // count, and A has no check line and stays unticked.
    QCOMPARE(host.events, 2);
    // The list is filled, all unchecked, before the first pause for events.
    QCOMPARE(checkedBeforeEvents, 0);
    QCOMPARE(host.entries(), (QList<QByteArray>{"A=1", "B=2"}));
    QCOMPARE(host.checks(), (QList<bool>{false, true}));
}

void TestSettings::saveEventPasses()
{
    FakeHost host;
    host.setEntries({"A=1", "B=2", "C=3"});
    host.save(iniPath());
    // A save makes one pass for each entry too, also when the file does not exist yet.
    QCOMPARE(host.events, 3);
}

void TestSettings::exampleFileByteForByte()
{
    // The fixed layout of a newly written file: the order of the keys in [Last], then the entries,
    // then a check line for each entry, also for the unticked ones.
    const QByteArray example =
        crlf({"[Last]", "Top=179", "Left=402", "Host=192.168.1.255", "Name=Lab 2",
              "Mac=00E0AB123456", "[MacList]", "001A2B3C4D5E=Server", "00E0AB123456=Lab 2",
              "[CheckList]", "001A2B3C4D5E=1", "00E0AB123456=0"});
    FakeHost host;
    host.top = 179;
    host.left = 402;
    host.host = kDefaultHostText;
    host.mac = "00E0AB123456";
    host.name = "Lab 2";
    host.setEntries({"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"}, {true, false});
    // The selection has no line in the expected file. It is set to show that it leaves no trace
    // there.
    host.list.setSelectedEntry(1);
    host.save(iniPath());
    QCOMPARE(readAll(iniPath()), example);

    FakeHost loaded;
    loaded.load(iniPath());
    QCOMPARE(loaded.top, 179);
    QCOMPARE(loaded.left, 402);
    QCOMPARE(loaded.host, host.host);
    QCOMPARE(loaded.mac, host.mac);
    QCOMPARE(loaded.name, host.name);
    QCOMPARE(loaded.entries(), host.entries());
    QCOMPARE(loaded.checks(), host.checks());
}

void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("last"); // Top, Left, Host, Mac, Name as read
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QList<bool>>("checks");

    // What a load gives when [Last] is missing or its values cannot be used.
    const QList<QByteArray> defaults{"-1", "-1", "192.168.1.255", "", ""};
    // Section and key names match in any case. Blanks around a value go first, then one pair of
    // matching quotes, so the name becomes Lab 2 without either. Positions may be hexadecimal:
    // 0x10 is read as 16.
    QTest::newRow("last section") << crlf({"[last]", "top=-20", "LEFT= 0x10 ", "Host=wol.example",
                                           "mac='00E0AB123456'", "Name=  \"Lab 2\"  "})
                                  << QList<QByteArray>{"-20", "16", "wol.example", "00E0AB123456",
                                                       "Lab 2"}
                                  << QList<QByteArray>() << QList<bool>();
    QTest::newRow("empty host is empty, not the default")
        << crlf({"[Last]", "Host="}) << QList<QByteArray>{"-1", "-1", "", "", ""}
        << QList<QByteArray>() << QList<bool>();
    // A value that is not wholly an integer counts as missing: 1e3 gives -1, not the 1 that it
    // begins with.
    QTest::newRow("positions that are no integers")
        << crlf({"[Last]", "Top=1e3", "Left=-$1"}) << defaults << QList<QByteArray>()
        << QList<bool>();
    // Any integer other than 0 ticks the entry, also a negative or a hexadecimal one. Words such
    // as yes and true are not numbers and leave it unticked, as does an empty value.
    QTest::newRow("check values")
        << crlf({"[MacList]", "A1=", "A2=", "A3=", "A4=", "A5=", "A6=", "A7=", "A8=", "[CheckList]",
                 "A1=2", "A2=-1", "A3=0x10", "A4=yes", "A5=true", "A6=", "A7=0", "a8=1"})
        << defaults << QList<QByteArray>{"A1=", "A2=", "A3=", "A4=", "A5=", "A6=", "A7=", "A8="}
        << QList<bool>{true, true, true, false, false, false, false, true};
    QTest::newRow("mac key without check key loads unchecked")
        << crlf({"[MacList]", "0011223344AA=x", "[CheckList]"}) << defaults
        << QList<QByteArray>{"0011223344AA=x"} << QList<bool>{false};
    QTest::newRow("check key without mac key is never read")
        << crlf({"[MacList]", "0011223344AA=x", "[CheckList]", "FFFFFFFFFFFF=1", "0011223344AA=1"})
        << defaults << QList<QByteArray>{"0011223344AA=x"} << QList<bool>{true};
    QTest::newRow("keys that are no mac texts load like any other")
        << crlf({"[MacList]", "Lab printer=x", "12=", "[CheckList]", "lab PRINTER=1"}) << defaults
        << QList<QByteArray>{"Lab printer=x", "12="} << QList<bool>{true, false};
    // The key ends at the first =, so later ones belong to the name. Blanks inside a name stay,
    // those around it go, and quotes that do not match each other are kept.
    QTest::newRow("name holding =, blanks and quotes")
        << crlf({"[MacList]", "0011223344AA=a=b", "0011223344AB= \tx y \t", "0011223344AC=\"q\"",
                 "0011223344AD='q\"", "0011223344AE="})
        << defaults
        << QList<QByteArray>{"0011223344AA=a=b", "0011223344AB=x y", "0011223344AC=q",
                             "0011223344AD='q\"", "0011223344AE="}
        << QList<bool>{false, false, false, false, false};
    // The value is 2050 bytes long, and the three letters at its end are what the limit drops.
    QTest::newRow("name cut to 2047 bytes")
        << crlf({"[MacList]", "0011223344AA=" + QByteArray(2047, 'n') + "cut"}) << defaults
        << QList<QByteArray>{"0011223344AA=" + QByteArray(2047, 'n')} << QList<bool>{false};
    // Both lines become entries with their own spelling, but each looks up its value by key
    // without regard to case and finds the first match. So both get the name x and the check 1.
    QTest::newRow("duplicate mac keys read the first line")
        << crlf({"[MacList]", "0011223344AA=x", "0011223344aa=y", "[CheckList]", "0011223344AA=1",
                 "0011223344aa=0"})
        << defaults << QList<QByteArray>{"0011223344AA=x", "0011223344aa=x"}
        << QList<bool>{true, true};
}

void TestSettings::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, last);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QList<bool>, checks);
    QVERIFY(writeAll(iniPath(), file));
    FakeHost host;
    host.load(iniPath());
    QCOMPARE((QList<QByteArray>{QByteArray::number(host.top), QByteArray::number(host.left),
                                host.host, host.mac, host.name}),
             last);
    QCOMPARE(host.entries(), entries);
    QCOMPARE(host.checks(), checks);
    // Loading must not write: the file stays as it was, even with duplicates or unusable values in
    // it.
    QCOMPARE(readAll(iniPath()), file);
}

// A save of a list into a new file, the file it writes, and the list the
// next start gets from it.
void TestSettings::saveAndReload_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QList<bool>>("checks");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QList<QByteArray>>("reloaded");
    QTest::addColumn<QList<bool>>("reloadedChecks");

    // Every row expects this start of the file. The zeros are the initial position of FakeHost,
    // which the test leaves as it is.
    const QByteArray last = crlf({"[Last]", "Top=0", "Left=0", "Host=h", "Name=n", "Mac=m"});
    QTest::newRow("empty list writes no list sections")
        << QList<QByteArray>() << QList<bool>() << last << QList<QByteArray>() << QList<bool>();
    // The file has one line for each key, so the second entry overwrites what the first has
    // written. The last name and the last check remain: y and 0.
    QTest::newRow("same mac part: x then y, 1 then 0")
        << QList<QByteArray>{"0011223344AA=x", "0011223344AA=y"} << QList<bool>{true, false}
        << last + crlf({"[MacList]", "0011223344AA=y", "[CheckList]", "0011223344AA=0"})
        << QList<QByteArray>{"0011223344AA=y"} << QList<bool>{false};
    // The line keeps the spelling of the entry that created it, while name and check come from the
    // later one. The result mixes the two: lower-case key, name y, check 1.
    QTest::newRow("mac parts differing in case are one key")
        << QList<QByteArray>{"00e0ab123456=x", "00E0AB123456=y"} << QList<bool>{false, true}
        << last + crlf({"[MacList]", "00e0ab123456=y", "[CheckList]", "00e0ab123456=1"})
        << QList<QByteArray>{"00e0ab123456=y"} << QList<bool>{true};
    QTest::newRow("name holding =")
        << QList<QByteArray>{"0011223344AA=a=b"} << QList<bool>{true}
        << last + crlf({"[MacList]", "0011223344AA=a=b", "[CheckList]", "0011223344AA=1"})
        << QList<QByteArray>{"0011223344AA=a=b"} << QList<bool>{true};
    QTest::newRow("empty name") << QList<QByteArray>{"0011223344AA="} << QList<bool>{false}
                                << last + crlf({"[MacList]", "0011223344AA=", "[CheckList]",
                                                "0011223344AA=0"})
                                << QList<QByteArray>{"0011223344AA="} << QList<bool>{false};
    // The read drops one pair of matching quotes: the save puts another around.
    QTest::newRow("blanks around names are lost, quotes kept")
        << QList<QByteArray>{"0011223344AA= Lab 2\t", "0011223344AB=\"Lab 3\"", "0011223344AC='x' ",
                             "0011223344AD=\"\""}
        << QList<bool>{false, false, false, false}
        << last + crlf({"[MacList]", "0011223344AA= Lab 2\t", "0011223344AB=\"\"Lab 3\"\"",
                        "0011223344AC=\"'x'\"", "0011223344AD=\"\"\"\"", "[CheckList]",
                        "0011223344AA=0", "0011223344AB=0", "0011223344AC=0", "0011223344AD=0"})
        << QList<QByteArray>{"0011223344AA=Lab 2", "0011223344AB=\"Lab 3\"", "0011223344AC='x'",
                             "0011223344AD=\"\""}
        << QList<bool>{false, false, false, false};
    // The limit applies to reading only. The file gets all 2048 bytes, and the next load returns
    // 2047 of them.
    QTest::newRow("2048-byte name comes back cut")
        << QList<QByteArray>{"0011223344AA=" + QByteArray(2048, 'n')} << QList<bool>{false}
        << last + crlf({"[MacList]", "0011223344AA=" + QByteArray(2048, 'n'), "[CheckList]",
                        "0011223344AA=0"})
        << QList<QByteArray>{"0011223344AA=" + QByteArray(2047, 'n')} << QList<bool>{false};
    // Backslashes follow high bytes here, so a load or save that took them for escapes, or
    // converted the text to another encoding, would change the names.
    QTest::newRow("big5 and invalid utf-8 bytes kept")
        << QList<QByteArray>{"0011223344AA=\xB3\\\xA5\\\xBB\\", "0011223344AB=\xFF\xFE"}
        << QList<bool>{true, false}
        << last + crlf({"[MacList]", "0011223344AA=\xB3\\\xA5\\\xBB\\", "0011223344AB=\xFF\xFE",
                        "[CheckList]", "0011223344AA=1", "0011223344AB=0"})
        << QList<QByteArray>{"0011223344AA=\xB3\\\xA5\\\xBB\\", "0011223344AB=\xFF\xFE"}
        << QList<bool>{true, false};
}

void TestSettings::saveAndReload()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QList<bool>, checks);
    QFETCH(QByteArray, expected);
    QFETCH(QList<QByteArray>, reloaded);
    QFETCH(QList<bool>, reloadedChecks);

    FakeHost host;
    host.host = "h";
    host.name = "n";
    host.mac = "m";
    host.setEntries(entries, checks);
    host.save(iniPath());
    QCOMPARE(readAll(iniPath()), expected);

    // A fresh host, so nothing of the first one's memory can hide a difference between the list
    // saved and the file.
    FakeHost next;
    next.load(iniPath());
    QCOMPARE(next.entries(), reloaded);
    QCOMPARE(next.checks(), reloadedChecks);
}

void TestSettings::saveIntoExistingFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected"); // after a load and a save of what was loaded

    // Expected and given bytes are the same: saving what was loaded rewrites each value in place
    // and does not remove a check whose entry is gone.
    QTest::newRow("check key without mac key stays")
        << crlf({"[Last]", "Top=0", "Left=0", "Host=", "Name=", "Mac=", "[MacList]", "A=x",
                 "[CheckList]", "ZZ=1", "A=1"})
        << crlf({"[Last]", "Top=0", "Left=0", "Host=", "Name=", "Mac=", "[MacList]", "A=x",
                 "[CheckList]", "ZZ=1", "A=1"});
    // The new check line goes behind the last key of its section, ahead of the blank line and the
    // comment. A section that is missing altogether is added at the end of the file.
    QTest::newRow("mac key without check key gets =0")
        << crlf({"[MacList]", "A=x", "B=y", "[CheckList]", "B=1", "", "; end"})
        << crlf({"[MacList]", "A=x", "B=y", "[CheckList]", "B=1", "A=0", "", "; end", "[Last]",
                 "Top=-1", "Left=-1", "Host=192.168.1.255", "Name=", "Mac="});
    // Lines already there keep their own line end and the part up to the =, while the value is
    // written anew without blanks: "Top = 5" becomes "Top =5". Added lines end in \r\n, even in a
    // file that otherwise uses \n.
    QTest::newRow("other lines, lf line ends and spacing kept")
        << QByteArray("; settings\n[Last]\nTop = 5\nOld=1\n\n[MacList]\n A = x \n[Other]\nk=v\n")
        << QByteArray("; settings\n[Last]\nTop =5\nOld=1\nLeft=-1\r\nHost=192.168.1.255\r\n"
                      "Name=\r\nMac=\r\n\n[MacList]\n A =x\n[Other]\nk=v\n"
                      "[CheckList]\r\nA=0\r\n");
}

void TestSettings::saveIntoExistingFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QVERIFY(writeAll(iniPath(), file));
    FakeHost host;
    host.load(iniPath());
    host.save(iniPath());
    QCOMPARE(readAll(iniPath()), expected);
}

void TestSettings::removeOneOfTwoEntriesWithTheSameMac()
{
    QVERIFY(writeAll(iniPath(), crlf({"[MacList]", "0011223344AA=x", "0011223344BB=y",
                                      "[CheckList]", "0011223344AA=1", "0011223344BB=0"})));
    FakeHost host;
    host.load(iniPath());
    // Only the list gets this second entry for the address; the file still has one line for it,
    // belonging to x.
    host.list.appendEntry({"0011223344AA", "z"});
    host.list.setSelectedEntry(0);

    const int selected = host.list.selectedEntry();
    // The address is taken from the list before the entry leaves it. After removeEntry the same
    // index would name the following entry.
    removeSavedEntry(pathOf(iniPath()), host.list.entry(selected).mac);
    host.list.removeEntry(selected);
    // The line goes from both sections although z has the same address. The other entry comes back
    // with the next save, behind y, as an entry new to the file.
    QCOMPARE(readAll(iniPath()),
             crlf({"[MacList]", "0011223344BB=y", "[CheckList]", "0011223344BB=0"}));

    host.save(iniPath());
    FakeHost next;
    next.load(iniPath());
    QCOMPARE(next.entries(), (QList<QByteArray>{"0011223344BB=y", "0011223344AA=z"}));
    QCOMPARE(next.checks(), (QList<bool>{false, false}));
}

void TestSettings::removeReportsFailures()
{
    // No file: nothing to delete, no error, and no file appears.
    removeSavedEntry(pathOf(iniPath()), "0011223344AA");
    QVERIFY(!QFile::exists(iniPath()));

    // A file that cannot be read, so cannot be changed: the error, and it stays.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    // Makes a folder with the name of the settings file, which exists but cannot be read as a
    // file.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("blocker/Arvale.ini")));
    const auto cleanup = qScopeGuard([&] { QDir(blocker).removeRecursively(); });
    const QString file = blocker + QStringLiteral("/Arvale.ini");
    // Stays in place when nothing is thrown, so a missing exception shows up in the comparison.
    QByteArray message = "no error";
    try {
        removeSavedEntry(pathOf(file), "0011223344AA");
    } catch (const std::runtime_error& e) {
        message = e.what();
    }
    QCOMPARE(message, "Unable to write to " + QDir::toNativeSeparators(file).toLocal8Bit());
    QVERIFY(QFileInfo(file).isDir());
}

void TestSettings::allOf2000EntriesLoad()
{
    QList<QByteArray> lines{"[MacList]"};
    QList<QByteArray> checks{"[CheckList]"};
    QList<QByteArray> expected;
    for (int i = 0; i < 2000; ++i) {
        lines.append(macOf(i) + "=PC " + QByteArray::number(i));
        // Every third entry is ticked, from 0 to 1998: 1998 / 3 + 1 = 667. Entry 1998 is the last
        // ticked one, so checking it shows that the marks reach the end of the list.
        checks.append(macOf(i) + (i % 3 == 0 ? "=1" : "=0"));
        expected.append(lines.last());
    }
    QVERIFY(writeAll(iniPath(), crlf(lines + checks)));

    FakeHost host;
    host.load(iniPath());
    QCOMPARE(host.entries(), expected);
    QCOMPARE(host.list.countCheckedEntries(), 667);
    QVERIFY(host.list.isEntryChecked(1998));

    host.list.appendEntry({"FFEEDDCCBBAA", "new"});
    host.save(iniPath());
    FakeHost next;
    next.load(iniPath());
    QCOMPARE(next.list.entryCount(), 2001);
    QCOMPARE(next.list.entry(2000).text(), QByteArray("FFEEDDCCBBAA=new"));
    // The added entry is not ticked, so the count stays at 667 while the number of entries grows
    // to 2001.
    QCOMPARE(next.list.countCheckedEntries(), 667);
}

void TestSettings::eventsThatRemoveEntries()
{
    QVERIFY(writeAll(iniPath(),
                     crlf({"[MacList]", "A=1", "B=2", "C=3", "[CheckList]", "A=1", "B=1", "C=1"})));
    FakeHost host;
    // The list shrinks during the walk, so a count or an index taken before the callback no longer
    // has to be valid after it. The removal comes from the end here, which leaves A, the first
    // entry, with its tick.
    host.onEvents = [](FakeHost& h) {
        if (h.list.entryCount() > 0) {
            h.list.removeEntry(h.list.entryCount() - 1);
        }
    };
    host.load(iniPath()); // C goes at the first pause, B at the second
    QCOMPARE(host.entries(), QList<QByteArray>{"A=1"});
    QCOMPARE(host.checks(), QList<bool>{true});

    host.setEntries({"X=1", "Y=2", "Z=3", "W=4"});
    // Traced: the first pass removes X, so index 0 is now Y and is written. The second removes Y
    // and leaves Z and W, so index 1 is W. Two entries remain, index 2 is past the end, and the
    // save stops without having written Z. A, B and C stay because a save deletes no lines.
    host.onEvents = [](FakeHost& h) { h.list.removeEntry(0); };
    host.save(iniPath()); // writes Y, then W
    FakeHost next;
    next.load(iniPath());
    QCOMPARE(next.entries(), (QList<QByteArray>{"A=1", "B=2", "C=3", "Y=2", "W=4"}));
}

void TestSettings::saveWhereNothingCanBeWritten_data()
{
    QTest::addColumn<QString>("path"); // relative to the temporary folder
    QTest::addColumn<int>("error");    // the reason the message gives, on Unix

    // Running as root, permissions stop nothing: these fail for anyone.
    QTest::newRow("folder that does not exist") << QStringLiteral("missing/Arvale.ini") << ENOENT;
    QTest::newRow("folder that is a regular file") << QStringLiteral("plain/Arvale.ini") << ENOTDIR;
}

void TestSettings::saveWhereNothingCanBeWritten()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QVERIFY(writeAll(m_dir.filePath(QStringLiteral("plain")), "not a folder"));
    // The path is passed relative, while the message has to name the full one. The old folder is
    // restored before the comparisons, as a failed one would return and leave the later tests in
    // this folder.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));

    FakeHost host;
    // Outside the try on purpose: a path below a missing folder, or even below a regular file,
    // counts as "no file" for a load and must not throw.
    host.load(path);
    host.setEntries({"0011223344AA=x"});
    QString message;
    try {
        host.save(path);
    } catch (const std::runtime_error& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    QVERIFY(QDir::setCurrent(previous));
    const QString named = QStringLiteral("Unable to write to ") +
                          QDir::toNativeSeparators(m_dir.filePath(path)) + QStringLiteral(": ");
#ifdef Q_OS_UNIX
    QCOMPARE(message, named + QString::fromLocal8Bit(std::strerror(error)));
#else
    Q_UNUSED(error);
    QVERIFY2(message.startsWith(named) && message.size() > named.size(), qPrintable(message));
#endif
    QVERIFY(!QFileInfo::exists(m_dir.filePath(path)));
    // A failed save must not create the missing folder or leave a working file behind.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("plain")});
    // Later tests compare the whole content of the shared folder, so this file must not stay.
    QFile::remove(m_dir.filePath(QStringLiteral("plain")));
}

void TestSettings::saveFailingMidwayKeepsTheOldFile()
{
#ifndef Q_OS_UNIX
    QSKIP("uses a file-size limit");
#else
    // The new file outgrows what the process may write: a full disk, as far
    // as the save can tell.
    const QByteArray old = crlf({"[Last]", "Top=1", "[MacList]", "0011223344AA=old"});
    QVERIFY(writeAll(iniPath(), old));
    FakeHost host;
    host.load(iniPath());
    QList<QByteArray> many;
    // Each line takes 12 + 1 + 20 + 2 = 35 bytes, about 140000 in all, far beyond the limit of
    // 16384 set below.
    for (int i = 0; i < 4000; ++i) {
        many.append(macOf(i) + "=" + QByteArray(20, 'n'));
    }
    host.list.appendEntries(entriesOf(many));

    rlimit previous{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &previous) == 0);
    rlimit limit = previous;
    // Only the soft limit is lowered. The hard one stays, so the process may raise the soft one
    // again without privileges.
    limit.rlim_cur = 16384;
    // By default this signal ends the process. Ignored, it lets the write fail with EFBIG, which
    // the save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    QString message;
    try {
        host.save(iniPath());
    } catch (const std::runtime_error& e) {
        message = QString::fromLocal8Bit(e.what());
    }
    // Both are put back before any comparison, since a failed one returns and the limit would then
    // hold for everything the process writes afterwards.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(message, QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(iniPath()) +
                          QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
    QCOMPARE(readAll(iniPath()), old);
    // What was written before the failure must be gone too: only the old file may be there.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("Arvale.ini")});
#endif
}

void TestSettings::anyBytesLoadAndSaveKeepsEntries_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");       // entries loaded
    QTest::addColumn<QByteArray>("kept"); // bytes that the save must leave in the file

    // The lengths are given because the literals contain NULs and would otherwise end at the first
    // one. The only line with a = is the second, 11 + 9 + 5 + 7 = 32 bytes in all, so one entry is
    // loaded, its key and name with a NUL inside.
    QTest::newRow("nul bytes") << QByteArray("[MacList]\r\nA\0B=x\0y\r\n\0\0\0\r\n[Ch\0]\r\n", 32)
                               << 1 << QByteArray("\0\0\0\r\n[Ch\0]\r\n", 12);
    const QByteArray big(10 * 1024 * 1024, 'w');
    // A line without = is no entry but has to survive the save, whatever its length.
    QTest::newRow("10 MB line without =") << "[MacList]\r\nA=1\r\n" + big + "\r\nB=2\r\n"
                                          << 2 << big + "\r\n";
    // The long value comes back cut to the read limit, so only the entry after it is asked to stay
    // as it was.
    QTest::newRow("10 MB value") << "[MacList]\r\nA=" + big + "\r\nB=2" << 2 << QByteArray("B=2");
    QTest::newRow("10 MB key") << "[MacList]\r\n" + big + "=x\r\nB=2" << 2 << QByteArray("B=2");
    // A=1 stands under the long section name and not in the list, so a single entry loads and that
    // part of the file is left alone.
    QTest::newRow("10 MB section name")
        << "[" + big + "]\r\nA=1\r\n[MacList]\r\nB=2" << 1 << "[" + big + "]\r\nA=1\r\n";
    QByteArray million("[MacList]\n");
    // A line is at most 12 + 1 + 2 + 1 = 16 bytes, as the names stay below 97, so the reserve
    // covers all million lines without growing.
    million.reserve(20 * 1000 * 1000);
    for (int i = 0; i < 1000 * 1000; ++i) {
        million += macOf(i) + "=" + QByteArray::number(i % 97) + "\n";
    }
    QTest::newRow("a million keys") << million << 1000 * 1000 << QByteArray("[MacList]\n");
    QTest::newRow("no line end at the end")
        << QByteArray("[MacList]\r\nA=1\r\nB=2") << 2 << QByteArray("A=1\r\n");
    // The lone \r between the old lines stays. The last line had no end at all and gets \r\n,
    // because the check line for A has to follow it.
    QTest::newRow("cr only") << QByteArray("[Last]\rTop=3\r[MacList]\rA=1\rB=2\r[CheckList]\rB=1")
                             << 2 << QByteArray("[MacList]\rA=1\rB=2\r[CheckList]\rB=1\r\n");
    QTest::newRow("lf only") << QByteArray("[MacList]\nA=1\n\n[CheckList]\nA=1\n") << 1
                             << QByteArray("[MacList]\nA=1\n\n[CheckList]\nA=1\n");
    QTest::newRow("invalid utf-8") << QByteArray("[MacList]\r\n\xC0\xAF=\xED\xA0\x80\xFF\r\n") << 1
                                   << QByteArray("\xC0\xAF=\xED\xA0\x80\xFF\r\n");
    QTest::newRow("big5") << QByteArray("[MacList]\r\n00E0AB123456=\xB9\xEA\xC5\xE7\xAB\xC7\r\n"
                                        "\xB3\\\xA5\\=\xBB\\\r\n")
                          << 2 << QByteArray("\xB3\\\xA5\\=\xBB\\\r\n");
    QTest::newRow("comments, blanks, odd lines and duplicates")
        << QByteArray("junk\r\n[MacList]\r\n; c=1\r\n\r\nno equals\r\n[\r\n]\r\n=empty key\r\n"
                      "A=1\r\na=2\r\n[MacList]\r\nZ=9\r\n")
        << 3 << QByteArray("junk\r\n[MacList]\r\n; c=1\r\n\r\nno equals\r\n[\r\n]\r\n");
    QTest::newRow("only blank lines")
        << QByteArray("\r\n\n\r \t\r\n") << 0 << QByteArray("\r\n\n\r \t\r\n");
}

// Whatever the file holds, the load ends, and a save then writes each
// entry back with the bytes it was loaded with.
void TestSettings::anyBytesLoadAndSaveKeepsEntries()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(QByteArray, kept);
    QVERIFY(writeAll(iniPath(), file));
    file.clear();

    FakeHost host;
    host.load(iniPath());
    QCOMPARE(host.list.entryCount(), count);
    // Taken before the save adds its own passes to the counter.
    QCOMPARE(host.events, count);
    // Entries with the same key compare equal as well: each was loaded with the value of the first
    // such line, and the save writes that value back to it.
    const QList<QByteArray> entries = host.entries();
    const QList<bool> checks = host.checks();
    host.save(iniPath());

    FakeHost next;
    next.load(iniPath());
    QVERIFY(next.entries() == entries);
    QVERIFY(next.checks() == checks);
    QCOMPARE(next.host, host.host);
    QVERIFY(readAll(iniPath()).contains(kept));
}

// Provides a main with a QCoreApplication, so no display is needed, and a single TestSettings
// object for the whole run.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
