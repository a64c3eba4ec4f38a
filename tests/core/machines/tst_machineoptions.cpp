// Per-machine settings and [Wake] through the real load and save, on real files.
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/settings/Settings.h"

#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace {

// Each line, the last one included, ends in CR LF, so the results can be joined with + into a
// longer file. An empty list gives no bytes.
QByteArray crlf(const QList<QByteArray>& lines)
{
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// [Last] as a save of this run writes it, first in every file here.
const QByteArray kLastSaved =
    crlf({"[Last]", "Top=-1", "Left=-1", "Host=192.168.1.255", "Name=", "Mac="});

} // namespace

// All tests use one file path inside one temporary directory, which is deleted with this object.
// The file is the only state they could hand on to each other, and init() removes it.
class TestMachineOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void loadReadsEverySection();
    void lookupsInAnyOrder();
    void saveWritesOnlyChanges_data();
    void saveWritesOnlyChanges();
    void saveSeesAnotherWritersChange();
    void removeTakesEverySection();
    void wakeRounds_data();
    void wakeRounds();

private:
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Arvale.ini")); }
    // Takes the name through Qt's file-name encoding, so that the settings functions open the same
    // file as QFile does here.
    std::filesystem::path path() const { return QFile::encodeName(iniPath()).toStdString(); }
    // Replaces the whole file. It is opened without text mode, so line endings reach the disk as
    // given. A failed check here leaves only this helper; the calling test runs on but is still
    // marked as failed.
    void write(const QByteArray& bytes) const
    {
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // A missing file gives a marker text that no expected content equals, so it cannot be mistaken
    // for an empty file.
    QByteArray read() const
    {
        QFile file(iniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }

    QTemporaryDir m_dir;
};

// Qt Test calls this before each test function and before each data row. The result of remove() is
// ignored because there may be no file yet.
void TestMachineOptions::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(iniPath());
}

void TestMachineOptions::loadReadsEverySection()
{
    // One file gathers the awkward cases: a key repeated in another case, spaces around '=' and
    // after the value, a key with no value, and an option for a MAC that is not in [MacList].
    write(crlf({"[MacList]", "0011223344AA=pc", "[HostList]", "0011223344aa=10.250.0.255",
                "0011223344AA=second line of the key", "[PortList]", "0011223344AA = 9 ",
                "[PasswordList]", "0011223344AA=", "[IpList]", "5566778899BB=127.0.0.9"}));
    MachineList list;
    MachineOptions options;
    WakeRounds rounds;
    loadSettings(path(), list, options, rounds);

    // Keys match in any case, and the first line of a key is the one read.
    QCOMPARE(options.value(MachineOption::WakeHost, "0011223344AA"), QByteArray("10.250.0.255"));
    QCOMPARE(options.value(MachineOption::WakeHost, "0011223344aA"), QByteArray("10.250.0.255"));
    // The line is "0011223344AA = 9 ": the spaces around the key and the value are not part of
    // either.
    QCOMPARE(options.value(MachineOption::Port, "0011223344AA"), QByteArray("9"));
    // A key with no value is there, empty; a missing key is null.
    QVERIFY(!options.value(MachineOption::Password, "0011223344AA").isNull());
    QVERIFY(options.value(MachineOption::Password, "0011223344AA").isEmpty());
    // This MAC has a line in [IpList] only, and a value in one section must not answer for
    // another.
    QVERIFY(options.value(MachineOption::WakeHost, "5566778899BB").isNull());
    QCOMPARE(options.value(MachineOption::StatusAddress, "5566778899bb"), QByteArray("127.0.0.9"));
    QVERIFY(options.has(MachineOption::StatusAddress));

    // A reload forgets what an earlier file held.
    write(crlf({"[MacList]", "0011223344AA=pc"}));
    // The same objects are passed in again, so whatever the first load stored must be replaced,
    // not added to.
    loadSettings(path(), list, options, rounds);
    for (const MachineOption option : MachineOptions::kAll) {
        QVERIFY(!options.has(option));
        QVERIFY(options.value(option, "0011223344AA").isNull());
    }
}

// A walk asks in the file's order, and is answered from the item after the
// last one found: what it finds must be what the index would give, whatever
// the order, the repeats and the changes between.
void TestMachineOptions::lookupsInAnyOrder()
{
    // A stands on two lines in different case, with B between them. The first line is the one that
    // counts, so "second line of A" must never be returned.
    write(crlf({"[HostList]", "00000000000A=127.0.0.1", "00000000000B=127.0.0.2",
                "00000000000a=second line of A", "00000000000C=127.0.0.3"}));
    MachineList list;
    MachineOptions options;
    WakeRounds rounds;
    loadSettings(path(), list, options, rounds);

    // Asks value() and text() for the same key and requires them to agree. It returns a bool
    // because QVERIFY contains a bare return, which does not fit a lambda with a result; the
    // warning names the key that failed.
    const auto check = [&](const QList<QByteArray>& asked, const QList<QByteArray>& expected) {
        for (qsizetype i = 0; i < asked.size(); ++i) {
            const QByteArray value = options.value(MachineOption::WakeHost, asked[i]);
            const std::optional<QByteArrayView> text =
                options.text(MachineOption::WakeHost, asked[i]);
            // A null QByteArray equals an empty one, so == alone would take a missing key for an
            // empty value; hence the isNull() tests. The has_value() test is true when text()
            // disagrees: a null value must go with no text, any other with some.
            if (value != expected[i] || value.isNull() != expected[i].isNull() ||
                text.has_value() == expected[i].isNull() || (text && *text != expected[i])) {
                qWarning() << "asked" << asked[i] << "got" << value << "expected" << expected[i];
                return false;
            }
        }
        return true;
    };
    // Two entries share A: the second asks right after B.
    QVERIFY(check({"00000000000A", "00000000000B", "00000000000a", "00000000000C"},
                  {"127.0.0.1", "127.0.0.2", "127.0.0.1", "127.0.0.3"}));
    // Goes backwards, asks for B twice running, and ends with a key that is in no line and must
    // give null.
    QVERIFY(check({"00000000000C", "00000000000B", "00000000000B", "00000000000D"},
                  {"127.0.0.3", "127.0.0.2", "127.0.0.2", QByteArray()}));

    // Setting a null value clears the option. The walk that follows must find nothing for B and
    // still reach C after it.
    options.setValue(MachineOption::WakeHost, "00000000000B", QByteArray());
    QVERIFY(check({"00000000000A", "00000000000B", "00000000000C"},
                  {"127.0.0.1", QByteArray(), "127.0.0.3"}));
    options.setValue(MachineOption::WakeHost, "00000000000b", "127.0.0.5");
    // Replaces a value whose key has two lines in the file: the new value must win over both of
    // them.
    options.setValue(MachineOption::WakeHost, "00000000000A", "127.0.0.6");
    QVERIFY(check({"00000000000A", "00000000000B", "00000000000C", "00000000000b"},
                  {"127.0.0.6", "127.0.0.5", "127.0.0.3", "127.0.0.5"}));
}

void TestMachineOptions::saveWritesOnlyChanges_data()
{
    // Columns: the file after [Last], the edits made in memory, and the whole file expected after
    // the save.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QByteArray>>("edits"); // "Option MAC value"; no value clears
    QTest::addColumn<QByteArray>("after");

    const QByteArray list = crlf({"[MacList]", "0011223344AA=pc", "5566778899BB=nas"});
    // What a save writes when no option changed: the file as it was, with a new [CheckList] at the
    // end holding 0 for each of the two unchecked machines.
    const QByteArray saved =
        kLastSaved + list + crlf({"[CheckList]", "0011223344AA=0", "5566778899BB=0"});
    QTest::newRow("nothing changed: no new section") << list << QList<QByteArray>{} << saved;
    // A section that the file lacks is added at the end, after [CheckList], and only for an option
    // that was given a value.
    QTest::newRow("set: sections made")
        << list << QList<QByteArray>{"Host 0011223344AA *", "Port 0011223344AA 9"}
        << saved + crlf({"[HostList]", "0011223344AA=*", "[PortList]", "0011223344AA=9"});
    // The option ends as null, just as it was loaded, so not even an empty [PasswordList] may
    // appear.
    QTest::newRow("set and cleared again: nothing written")
        << list << QList<QByteArray>{"Password 0011223344AA 192.168.1.10", "Password 0011223344AA"}
        << saved;

    // A hand-written value nobody changed keeps its bytes; a changed one
    // keeps its line's key, whatever case it was written in.
    const QByteArray hand =
        list + crlf({"[HostList]", "0011223344aa = \"127.0.0.1\" ; kept", "5566778899BB=127.0.0.2",
                     "[IpList]", "5566778899BB=127.0.0.3"});
    // The edit names the MAC in lower case, but the line keeps its upper-case key. The untouched
    // line above it keeps its spacing, quotes and trailing comment.
    QTest::newRow("change one of two")
        << hand << QList<QByteArray>{"Host 5566778899bb 127.0.0.4"}
        << kLastSaved + list +
               crlf({"[HostList]", "0011223344aa = \"127.0.0.1\" ; kept", "5566778899BB=127.0.0.4",
                     "[IpList]", "5566778899BB=127.0.0.3", "[CheckList]", "0011223344AA=0",
                     "5566778899BB=0"});
    // Clearing takes out the line and leaves the section header, so [IpList] stays although
    // nothing is left in it.
    QTest::newRow("clear one, in another case")
        << hand << QList<QByteArray>{"Host 0011223344AA", "Ip 5566778899bb"}
        << kLastSaved + list +
               crlf({"[HostList]", "5566778899BB=127.0.0.2", "[IpList]", "[CheckList]",
                     "0011223344AA=0", "5566778899BB=0"});
    // The final state counts, not the steps: the old line is changed in place. Everything up to
    // its '=' stays, as in "0011223344aa =", while the quoted value and the comment after it give
    // way to the new value.
    QTest::newRow("cleared, then set again in another case")
        << hand
        << QList<QByteArray>{"Host 0011223344AA", "Ip 5566778899BB", "Host 0011223344Aa 127.0.0.9",
                             "Ip 5566778899bb 127.0.0.8"}
        << kLastSaved + list +
               crlf({"[HostList]", "0011223344aa =127.0.0.9", "5566778899BB=127.0.0.2", "[IpList]",
                     "5566778899BB=127.0.0.8", "[CheckList]", "0011223344AA=0", "5566778899BB=0"});
}

void TestMachineOptions::saveWritesOnlyChanges()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QByteArray>, edits);
    QFETCH(QByteArray, after);
    write(kLastSaved + before);
    MachineList list;
    MachineOptions options;
    WakeRounds rounds;
    // The window values go back unchanged to saveSettings, which is why [Last] comes out as it
    // went in.
    const SavedWindow last = loadSettings(path(), list, options, rounds);
    const QHash<QByteArray, MachineOption> names{{"Host", MachineOption::WakeHost},
                                                 {"Port", MachineOption::Port},
                                                 {"Password", MachineOption::Password},
                                                 {"Ip", MachineOption::StatusAddress}};
    for (const QByteArray& edit : edits) {
        const QList<QByteArray> parts = edit.split(' ');
        // value(2) is null when the edit has no third word. "Ip 5566778899bb" splits into two
        // parts and clears, while "Port 0011223344AA 9" splits into three and sets.
        options.setValue(names.value(parts[0]), parts[1], parts.value(2));
    }
    saveSettings(path(), last, list, options);
    QCOMPARE(read(), after);

    // What was saved reads back as this run holds it.
    MachineOptions reloaded;
    // Loads into fresh options, so that a value missing from the file cannot be hidden by one
    // still in memory.
    loadSettings(path(), list, reloaded, rounds);
    for (const MachineOption option : MachineOptions::kAll) {
        for (const QByteArray mac : {"0011223344AA", "5566778899BB"})
            QCOMPARE(reloaded.value(option, mac), options.value(option, mac));
        // An option whose last value was cleared must count as absent both in this run and after a
        // reload.
        QCOMPARE(reloaded.has(option), options.has(option));
    }
}

// The save is given the file as the load read it, and compares rather than
// reads it afresh: a change another writer made in between, even one that
// keeps the file's size, must still be what the save builds on.
void TestMachineOptions::saveSeesAnotherWritersChange()
{
    // Both hosts used below have nine characters, so the two versions of the file have the same
    // size and differ in one byte.
    const auto file = [](const char* host) {
        return kLastSaved + crlf({"[MacList]", "0011223344AA=pc", "[CheckList]", "0011223344AA=0",
                                  "[HostList]", QByteArray("0011223344AA=") + host});
    };
    write(file("127.0.0.1"));
    MachineList list;
    MachineOptions options;
    WakeRounds rounds;
    QByteArray known;
    // The last argument receives the bytes of the file as this load read them.
    const SavedWindow last = loadSettings(path(), list, options, rounds, {}, &known);
    QCOMPARE(known, file("127.0.0.1"));

    write(file("127.0.0.2"));
    // This run changes the port only. The host written by the other program must therefore
    // survive, although memory still holds 127.0.0.1.
    options.setValue(MachineOption::Port, "0011223344AA", "9");
    saveSettings(path(), last, list, options, {}, &known);
    const QByteArray saved = file("127.0.0.2") + crlf({"[PortList]", "0011223344AA=9"});
    QCOMPARE(read(), saved);
    // The save also updates known to the bytes it wrote, so the same variable can be passed to the
    // next save.
    QCOMPARE(known, saved);

    // Nothing changed since: the file stays as it is.
    saveSettings(path(), last, list, options, {}, &known);
    QCOMPARE(read(), saved);
    QCOMPARE(known, saved);
}

void TestMachineOptions::removeTakesEverySection()
{
    const QByteArray others = crlf({"[HostList]", "5566778899BB=127.0.0.2"});
    // The MAC appears in every section, once with a lower-case key and once in [GroupList], which
    // belongs to none of the options the other tests set. The second machine must keep all its
    // lines.
    write(crlf({"[MacList]", "0011223344AA=pc", "5566778899BB=nas", "[CheckList]", "0011223344AA=1",
                "[HostList]", "0011223344AA=127.0.0.1", "5566778899BB=127.0.0.2", "[PortList]",
                "0011223344aa=9", "[PasswordList]", "0011223344AA=A1B2C3D4E5F6", "[IpList]",
                "0011223344AA=127.0.0.5", "[GroupList]", "0011223344AA=lab", "5566778899BB=lab"}));
    removeSavedEntry(path(), "0011223344AA");
    // Emptied sections keep their headers, and no [Last] is added: unlike a save, the removal only
    // takes lines out.
    QCOMPARE(read(), crlf({"[MacList]", "5566778899BB=nas", "[CheckList]", "[HostList]",
                           "5566778899BB=127.0.0.2", "[PortList]", "[PasswordList]", "[IpList]",
                           "[GroupList]", "5566778899BB=lab"}));
}

// Rows that expect an error carry 0 for both numbers; these are not compared, since the load
// throws first.
void TestMachineOptions::wakeRounds_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("error");

    // With no [Wake] section the defaults hold: one round and an interval of 100.
    QTest::newRow("none") << QByteArray() << 1 << 100 << QString();
    QTest::newRow("bounds low") << crlf({"[Wake]", "Repeat=1", "Interval=0"}) << 1 << 0
                                << QString();
    // Section and key names match in any case, and the space before 10 is dropped. With the row
    // above, this shows that both ends of each range are allowed.
    QTest::newRow("bounds high, any case")
        << crlf({"[wake]", "repeat= 10", "INTERVAL=10000"}) << 10 << 10000 << QString();
    QTest::newRow("repeat 0") << crlf({"[Wake]", "Repeat=0"}) << 0 << 0
                              << "Invalid value \"0\" of Repeat in [Wake]: not a number from 1 to "
                                 "10";
    QTest::newRow("repeat 11") << crlf({"[Wake]", "Repeat=11"}) << 0 << 0
                               << "Invalid value \"11\" of Repeat in [Wake]: not a number from 1 "
                                  "to 10";
    // A key that is present but empty is an error, whereas a key that is missing leaves the
    // default, as the first row shows.
    QTest::newRow("repeat empty")
        << crlf({"[Wake]", "Repeat="}) << 0 << 0
        << "Invalid value \"\" of Repeat in [Wake]: not a number from 1 to 10";
    QTest::newRow("interval words")
        << crlf({"[Wake]", "Interval=fast"}) << 0 << 0
        << "Invalid value \"fast\" of Interval in [Wake]: not a number from 0 to 10000";
    QTest::newRow("interval negative")
        << crlf({"[Wake]", "Interval=-1"}) << 0 << 0
        << "Invalid value \"-1\" of Interval in [Wake]: not a number from 0 to 10000";
}

void TestMachineOptions::wakeRounds()
{
    QFETCH(QByteArray, section);
    QFETCH(int, repeat);
    QFETCH(int, interval);
    QFETCH(QString, error);
    write(crlf({"[MacList]", "0011223344AA=pc"}) + section);
    MachineList list;
    MachineOptions options;
    WakeRounds rounds;
    try {
        loadSettings(path(), list, options, rounds);
        // A row that expects an error fails here if the load returned normally, and reports the
        // message that should have come.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rounds.repeat, repeat);
        QCOMPARE(rounds.intervalMs, interval);
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()), error);
        // Nothing of the file was taken.
        QCOMPARE(list.entryCount(), 0);
        // The machine in [MacList] stands before the bad line and is still not loaded, so the
        // error must come before anything is handed over. The number of rounds stays at its
        // initial 1.
        QCOMPARE(rounds.repeat, 1);
    }
}

// Needs only QCoreApplication, as the tests work on files and plain objects.
QTEST_GUILESS_MAIN(TestMachineOptions)
#include "tst_machineoptions.moc"
