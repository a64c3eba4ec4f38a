/*
 * Drives IniFile, parseIniInteger, FileStorage and FileLock through real files and compares the
 * exact bytes and messages that come out. A typical run writes a file with plain QFile calls,
 * opens a profile on it, reads or changes it, flushes, and then looks at the path again without
 * the profile or with a fresh one, so that the state in memory cannot vouch for itself. The tests
 * share one temporary folder and one file path in it, which is cleared before a test or data row
 * starts; whatever else a test makes there it has to undo itself or leave harmless to the rows
 * after it. Links, file modes, FIFOs and locks are tested through Unix calls and skipped
 * elsewhere.
 */
#include "ByteFiles.h"
#include "PermissionBound.h"
#include "core/ini/IniFile.h"
#include "core/ini/IniInteger.h"
#include "core/storage/FileReadError.h"
#include "core/storage/FileStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Goes through the encoded file name, so that on Unix the path holds the same bytes QFile uses for
// that name.
std::filesystem::path pathOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Gives a marker instead of an empty array when the file cannot be opened, so that a row can tell
// "no file" from "an empty file"; the row about deleting in no file expects this very text.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// WriteOnly truncates, so nothing of a longer earlier file shows through. The file closes on
// return, which puts the bytes in place before a profile opens the path.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray keyLines(int count)
{
    QByteArray lines("[S]\r\n");
    for (int i = 0; i < count; ++i) {
        lines += QByteArray::number(0x001122000000LL + i, 16).rightJustified(12, '0').toUpper() +
                 "=n" + QByteArray::number(i) + "\r\n";
    }
    return lines;
}

// The keys of a section in the order of its lines.
QList<QByteArray> keysOf(const IniFile& profile, const QByteArray& section)
{
    QList<QByteArray> keys;
    // The views do not own their bytes, so the keys are copied; the list then stays good after the
    // walk and after later changes to the profile.
    profile.readSection(
        section, [&](QByteArrayView key, QByteArrayView) { keys.append(key.toByteArray()); });
    return keys;
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds a test from the slot of the
// same name with _data; init() is called before each test and again before each data row.
class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void readString_data();
    void readString();
    void sectionKeys_data();
    void sectionKeys();
    void sectionsFoundByTheirHeaders_data();
    void sectionsFoundByTheirHeaders();
    void knownBytesAreComparedNotCopied_data();
    void knownBytesAreComparedNotCopied();
    void integerRule_data();
    void integerRule();
    void readIntegerAndBool_data();
    void readIntegerAndBool();
    void write_data();
    void write();
    void readsSeeOwnWrites();
    void unchangedFileIsNotRewritten();
    void readErrors_data();
    void readErrors();
    void symbolicLinks_data();
    void symbolicLinks();
    void newFileReadableAs_data();
    void newFileReadableAs();
    void updateHoldsTheLock_data();
    void updateHoldsTheLock();
    void arbitraryBytesNeverBreakReadsOrWrites();

private:
    // Used by nearly all tests, so what one row leaves at this path would be the next row's
    // starting point if init() did not remove it.
    QString filePath() const { return m_dir.filePath(QStringLiteral("Arvale.ini")); }

    // Made once with the test object and deleted with it, not per row: other names made in it
    // outlive the test that made them unless that test cleans up.
    QTemporaryDir m_dir;
};

// Rows that start without a file depend on this removal. A missing file is no error, so the result
// is not looked at. A symbolic link is removed itself, not its target, but a folder standing at
// the path would stay, which is why readErrors() takes its folder away.
void TestIniFile::init()
{
    QVERIFY(m_dir.isValid());
    QFile::remove(filePath());
}

// Rows are file, asked section, asked key and expected value. The asked spelling often differs
// from the one in the file, to show which differences a lookup ignores.
void TestIniFile::readString_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    // Must match the literal that readString() passes as default. As no row's file holds it, this
    // result means "not found" and an empty result means "found, and empty".
    const QByteArray def("<default>");
    // The longest value a read hands out; the rows below stand just on this length and beyond it.
    const QByteArray long2047(2047, 'x');

    QTest::newRow("plain") << QByteArray("[Last]\r\nTop=179\r\n") << QByteArray("Last")
                           << QByteArray("Top") << QByteArray("179");
    QTest::newRow("names ignore ascii case")
        << QByteArray("[LAST]\r\ntOP=1\r\n") << QByteArray("last") << QByteArray("Top")
        << QByteArray("1");
    QTest::newRow("blanks and tabs around key and value")
        << QByteArray("[S]\r\n \t key \t= \t v a\tl \t \r\n") << QByteArray("S")
        << QByteArray("key") << QByteArray("v a\tl");
    QTest::newRow("blanks around section name")
        << QByteArray("  [ S ]  \r\nk=1\r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray("1");
    QTest::newRow("blanks around the asked names")
        << QByteArray("[S]\r\nk=1\r\n") << QByteArray(" S\t") << QByteArray(" k ")
        << QByteArray("1");
    QTest::newRow("key with inner blank") << QByteArray("[S]\r\na b = 1\r\n") << QByteArray("S")
                                          << QByteArray("a b") << QByteArray("1");
    QTest::newRow("double quotes") << QByteArray("[S]\r\nk=\"a b\"\r\n") << QByteArray("S")
                                   << QByteArray("k") << QByteArray("a b");
    QTest::newRow("single quotes")
        << QByteArray("[S]\r\nk='a'\r\n") << QByteArray("S") << QByteArray("k") << QByteArray("a");
    // Blanks are trimmed outside the quotes first and the quotes dropped afterwards, so the blanks
    // within them survive: the stored value comes back as blank, a, blank.
    QTest::newRow("quotes keep inner blanks")
        << QByteArray("[S]\r\nk= \" a \" \r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray(" a ");
    // One layer goes, not more: five bytes, two quotes, a, two quotes, come back as three, a in
    // one pair.
    QTest::newRow("only one pair of quotes")
        << QByteArray("[S]\r\nk=\"\"a\"\"\r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray("\"a\"");
    QTest::newRow("mismatched quotes") << QByteArray("[S]\r\nk=\"a'\r\n") << QByteArray("S")
                                       << QByteArray("k") << QByteArray("\"a'");
    QTest::newRow("lone quote") << QByteArray("[S]\r\nk=\"\r\n") << QByteArray("S")
                                << QByteArray("k") << QByteArray("\"");
    QTest::newRow("empty quotes") << QByteArray("[S]\r\nk=''\r\n") << QByteArray("S")
                                  << QByteArray("k") << QByteArray();
    QTest::newRow("quote inside") << QByteArray("[S]\r\nk=a\"b\"\r\n") << QByteArray("S")
                                  << QByteArray("k") << QByteArray("a\"b\"");
    QTest::newRow("empty value is not the default")
        << QByteArray("[S]\r\nk=\r\n") << QByteArray("S") << QByteArray("k") << QByteArray();
    QTest::newRow("blank value is empty")
        << QByteArray("[S]\r\nk= \t \r\n") << QByteArray("S") << QByteArray("k") << QByteArray();
    QTest::newRow("value holds =") << QByteArray("[S]\r\nk=a=b\r\n") << QByteArray("S")
                                   << QByteArray("k") << QByteArray("a=b");
    QTest::newRow("semicolon inside a value") << QByteArray("[S]\r\nk=1 ;x\r\n") << QByteArray("S")
                                              << QByteArray("k") << QByteArray("1 ;x");
    QTest::newRow("2047 bytes") << QByteArray("[S]\r\nk=" + long2047 + "\r\n") << QByteArray("S")
                                << QByteArray("k") << long2047;
    QTest::newRow("2048 bytes cut to 2047") << QByteArray("[S]\r\nk=" + long2047 + "y\r\n")
                                            << QByteArray("S") << QByteArray("k") << long2047;
    // The raw value is 2051 bytes: a quote, 2047 times x, yz, a quote. Cutting first would leave
    // the opening quote with 2046 times x and no closing partner; stripping first gives 2047 times
    // x.
    QTest::newRow("quotes stripped before the cut")
        << QByteArray("[S]\r\nk=\"" + long2047 + "yz\"\r\n") << QByteArray("S") << QByteArray("k")
        << long2047;
    QTest::newRow("missing key") << QByteArray("[S]\r\nj=1\r\n") << QByteArray("S")
                                 << QByteArray("k") << def;
    // The key exists, but under another header, and must not be found from here.
    QTest::newRow("missing section")
        << QByteArray("[T]\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << def;
    QTest::newRow("key of the next section")
        << QByteArray("[S]\r\n[T]\r\nk=1\r\n") << QByteArray("S") << QByteArray("k") << def;
    QTest::newRow("key before any section")
        << QByteArray("k=1\r\n[S]\r\n") << QByteArray("S") << QByteArray("k") << def;
    QTest::newRow("empty file") << QByteArray() << QByteArray("S") << QByteArray("k") << def;
    QTest::newRow("duplicate key, first wins")
        << QByteArray("[S]\r\nk=1\r\nK=2\r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray("1");
    QTest::newRow("duplicate section, first wins")
        << QByteArray("[S]\r\nk=1\r\n[T]\r\n[s]\r\nk=2\r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray("1");
    QTest::newRow("keys of a later duplicate section are not seen")
        << QByteArray("[S]\r\nk=1\r\n[s]\r\nj=2\r\n") << QByteArray("S") << QByteArray("j") << def;
    QTest::newRow("line without =")
        << QByteArray("[S]\r\nk\r\n") << QByteArray("S") << QByteArray("k") << def;
    QTest::newRow("comment") << QByteArray("[S]\r\n;k=1\r\n") << QByteArray("S") << QByteArray(";k")
                             << def;
    // "[T" lacks its bracket, so it opens no section, and it has no "=", so it is no key either;
    // k=1 below it still belongs to [S].
    QTest::newRow("header without ]") << QByteArray("[S]\r\n[T\r\nk=1\r\n") << QByteArray("S")
                                      << QByteArray("k") << QByteArray("1");
    QTest::newRow("lf line ends") << QByteArray("[A]\na=1\n[S]\nk=2\n") << QByteArray("S")
                                  << QByteArray("k") << QByteArray("2");
    QTest::newRow("cr line ends") << QByteArray("[A]\ra=1\r[S]\rk=2\r") << QByteArray("S")
                                  << QByteArray("k") << QByteArray("2");
    // A CR or LF beyond a pair just makes a blank line. LF CR after a header is such a case, and
    // so is CR CR LF after a=1.
    QTest::newRow("mixed line ends") << QByteArray("[A]\n\ra=1\r\r\n[S]\n\rk=2") << QByteArray("S")
                                     << QByteArray("k") << QByteArray("2");
    QTest::newRow("no line end at the end")
        << QByteArray("[S]\r\nk=1") << QByteArray("S") << QByteArray("k") << QByteArray("1");
    // The length is given because a QByteArray made from a bare literal ends at the first nul
    // byte, which here would cut the file off after its k.
    QTest::newRow("nul bytes") << QByteArray("[S]\r\nk\0=a\0b\r\n", 14) << QByteArray("S")
                               << QByteArray("k\0", 2) << QByteArray("a\0b", 3);
    // The second byte of both characters in the key is 5C, the backslash. It has to count as a
    // plain byte, not as the start of an escape.
    QTest::newRow("big5 key and value")
        << QByteArray("[S]\r\n\xB3\\\xA5\\=\xA4\xA4\xA4\xE5\r\n") << QByteArray("S")
        << QByteArray("\xB3\\\xA5\\") << QByteArray("\xA4\xA4\xA4\xE5");
    // None of these bytes form valid UTF-8, so a read that went through a QString would change
    // them; they must come back as they are.
    QTest::newRow("invalid utf-8")
        << QByteArray("[S]\r\nk=\xFF\xC0\x80\xED\xA0\x80\r\n") << QByteArray("S") << QByteArray("k")
        << QByteArray("\xFF\xC0\x80\xED\xA0\x80");
}

void TestIniFile::readString()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    QVERIFY(writeAll(filePath(), file));
    const IniFile profile(pathOf(filePath()));
    QCOMPARE(profile.readString(section, key, "<default>"), expected);
}

void TestIniFile::sectionKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QList<QByteArray>>("expected");

    QTest::newRow("order and spelling of the lines")
        << QByteArray("[S]\r\nB=1\r\n a \t=2\r\nC=\r\n") << QByteArray("s")
        << QList<QByteArray>{"B", "a", "C"};
    // Listing keeps the repeated lines and their spelling, while a lookup by name stops at the
    // first match.
    QTest::newRow("duplicates listed as the lines stand")
        << QByteArray("[S]\r\nk=1\r\nK=2\r\nj=3\r\nk=4\r\n") << QByteArray("S")
        << QList<QByteArray>{"k", "K", "j", "k"};
    QTest::newRow("comments, blank lines and lines without = skipped")
        << QByteArray("[S]\r\n;c=1\r\n\r\nnothing\r\nk=1\r\n   \r\n") << QByteArray("S")
        << QList<QByteArray>{"k"};
    // A line that starts with "=" is a key with an empty name, not a line to skip.
    QTest::newRow("empty key") << QByteArray("[S]\r\n=x\r\n") << QByteArray("S")
                               << QList<QByteArray>{""};
    QTest::newRow("first of duplicate sections")
        << QByteArray("[S]\r\na=1\r\n[S]\r\nb=1\r\n") << QByteArray("S") << QList<QByteArray>{"a"};
    QTest::newRow("missing section")
        << QByteArray("[T]\r\na=1\r\n") << QByteArray("S") << QList<QByteArray>();
    QList<QByteArray> many;
    // Spells the names by the same formula as keyLines(), so both must change together. The names
    // alone come to 2000 times 12, or 24000 bytes.
    for (int i = 0; i < 2000; ++i) {
        many.append(QByteArray::number(0x001122000000LL + i, 16).rightJustified(12, '0').toUpper());
    }
    QTest::newRow("2000 keys, far beyond 16384 bytes") << keyLines(2000) << QByteArray("S") << many;
}

void TestIniFile::sectionKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QList<QByteArray>, expected);
    QVERIFY(writeAll(filePath(), file));
    const IniFile profile(pathOf(filePath()));
    // The one-pass walk gives the keys, each with the value a read gives.
    QList<QByteArray> keys;
    QList<QByteArray> values;
    // Both arrays are filled in one walk, so entry i of one belongs to entry i of the other.
    profile.readSection(section, [&](QByteArrayView key, QByteArrayView value) {
        keys.append(key.toByteArray());
        values.append(value.toByteArray());
    });
    QCOMPARE(keys, expected);
    // With duplicates this asks for the first line's value throughout: for k=1, K=2, j=3, k=4 a
    // lookup answers 1, 1, 3, 1, so readSection() must report these and not 2 or 4 for the
    // repeated lines. readSectionLines(), tested further down, differs here and gives a line its
    // own value.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QCOMPARE(values[i], profile.readString(section, keys[i], "<default>"));
    }
}

// A section nobody looks into is found by its header alone and never split
// into lines: where it starts, what its lines give and what a save writes
// must be as if every line had been split.
void TestIniFile::sectionsFoundByTheirHeaders_data()
{
    // Columns a and b are what walking the sections A and B must give, written as key=value after
    // trimming; an empty list stands for a section without key lines.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("a");
    QTest::addColumn<QList<QByteArray>>("b");

    using Lines = QList<QByteArray>;
    QTest::newRow("crlf") << QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n") << Lines{"k=1"}
                          << Lines{"k=2"};
    QTest::newRow("lf, no last line end")
        << QByteArray("[A]\nk=1\n[B]\nk=2") << Lines{"k=1"} << Lines{"k=2"};
    QTest::newRow("lone cr") << QByteArray("[A]\rk=1\r[B]\rk=2\r") << Lines{"k=1"} << Lines{"k=2"};
    QTest::newRow("blanks before a header")
        << QByteArray("[A]\r\nk=1\r\n \t[B] \r\nk=2\r\n") << Lines{"k=1"} << Lines{"k=2"};
    // A bracket counts as the start of a header only if nothing but blanks stands before it on its
    // line. "x [y]" is skipped for want of "=", and "j = [B]" is a key, so section B starts one
    // line later.
    QTest::newRow("brackets within a line are no header")
        << QByteArray("[A]\r\nk=[x]\r\n x [y]\r\nj = [B]\r\n[B]\r\nk=2\r\n")
        << Lines{"k=[x]", "j=[B]"} << Lines{"k=2"};
    // A search for "]" must stop at the line's end: "[B" and the "]" on the next line do not make
    // a header together. Lines "[k=1" and "]=2" are ordinary keys named "[k" and "]".
    QTest::newRow("'[' without ']' on its line is a key")
        << QByteArray("[A]\n[k=1\n]=2\n[B\n]\n[B]\nk=2\n") << Lines{"[k=1", "]=2"} << Lines{"k=2"};
    // The bracket is alone on its line, so the next line is the key "]x" with value 1, and section
    // A runs on to the real [B].
    QTest::newRow("a line break right after '['")
        << QByteArray("[A]\r\n[\r\n]x=1\r\n[B]\r\nk=2") << Lines{"]x=1"} << Lines{"k=2"};
    // k=0 belongs to no section and k=4 to a second [A], so neither is listed. B is empty because
    // another header follows it at once.
    QTest::newRow("keys before the first header and duplicates")
        << QByteArray("k=0\r\n[A]\r\nk=1\r\nK=3\r\n[B]\r\n[A]\r\nk=4\r\n") << Lines{"k=1", "K=3"}
        << Lines{};
    QTest::newRow("a header as the last line")
        << QByteArray("[A]\nk=1\n[B]") << Lines{"k=1"} << Lines{};
    QTest::newRow("comments and blank lines")
        << QByteArray("[A]\r\n;k=0\r\n\r\nk=1\r\n  ;[B]\r\n[B]\r\n ; x\r\nk=2\r\n") << Lines{"k=1"}
        << Lines{"k=2"};
}

void TestIniFile::sectionsFoundByTheirHeaders()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, a);
    QFETCH(QList<QByteArray>, b);
    QVERIFY(writeAll(filePath(), file));
    // Joins what readSectionLines() hands over into one array per line, comparable with the
    // columns a and b.
    const auto lines = [](const IniFile& profile, const QByteArray& section) {
        QList<QByteArray> all;
        profile.readSectionLines(section, [&](QByteArrayView key, QByteArrayView value) {
            all.append(key.toByteArray() + '=' + value.toByteArray());
        });
        return all;
    };
    {
        // Walked as they stand, then again once a lookup has split them.
        const IniFile profile(pathOf(filePath()));
        QCOMPARE(lines(profile, "A"), a);
        QCOMPARE(lines(profile, "B"), b);
        // The answers do not matter; the calls are there to have a lookup by name happen between
        // the two walks, which must agree.
        profile.readString("A", "k", "");
        profile.readString("B", "k", "");
        QCOMPARE(lines(profile, "A"), a);
        QCOMPARE(lines(profile, "B"), b);
    }
    {
        // A change elsewhere writes the untouched sections byte for byte.
        IniFile profile(pathOf(filePath()));
        // Adds a section no row has, so A and B are left untouched and the new lines land at the
        // file's end.
        profile.writeString("Z", "n", "1");
        profile.flush();
    }
    // A last line without line end is closed with CRLF before the new header, or the header would
    // stick to it: "k=2" at the end becomes "k=2", CRLF, "[Z]". A file ending in CR or LF gets
    // nothing extra.
    const bool ended = file.endsWith('\n') || file.endsWith('\r');
    QCOMPARE(readAll(filePath()), file + (ended ? "" : "\r\n") + "[Z]\r\nn=1\r\n");
    {
        // Now a change within B, on the file that already has [Z] behind it: the new key has to
        // land in B and leave A alone.
        IniFile profile(pathOf(filePath()));
        profile.writeString("B", "new", "2");
        profile.flush();
    }
    // Opened afresh, so the walks below see what was saved and not what the writing profile held
    // in memory.
    const IniFile profile(pathOf(filePath()));
    QCOMPARE(lines(profile, "A"), a);
    QCOMPARE(lines(profile, "B"), b + QList<QByteArray>{"new=2"});
}

// A save is handed the bytes its run last read or wrote: while the file
// holds exactly those they are the answer (shared, not read into fresh
// memory); any difference, wherever it lies, gives the file as it is.
void TestIniFile::knownBytesAreComparedNotCopied_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<QByteArray>("known");
    QTest::addColumn<bool>("shared");

    // Longer than the pieces the comparison reads.
    const QByteArray big = keyLines(5000);
    // Changes one byte and keeps the length, so the size cannot give the difference away. A byte
    // that is already x becomes y, so there is a difference at whatever place is asked for.
    // Writing to the copy detaches it, and big stays as it was.
    const auto changedAt = [&big](qsizetype at) {
        QByteArray other = big;
        other[at] = other[at] == 'x' ? 'y' : 'x';
        return other;
    };
    QTest::newRow("the same") << big << big << true;
    QTest::newRow("the same, small")
        << QByteArray("[S]\nk=1\n") << QByteArray("[S]\nk=1\n") << true;
    QTest::newRow("differs in the first byte") << changedAt(0) << big << false;
    QTest::newRow("differs past the first piece") << changedAt(50000) << big << false;
    QTest::newRow("differs in the last byte") << changedAt(big.size() - 1) << big << false;
    // Here the known bytes are the beginning of the file, and in the next row the file is the
    // beginning of the known bytes; comparing just the common part would call both equal.
    QTest::newRow("longer") << big + "x=1\r\n" << big << false;
    QTest::newRow("shorter") << big.first(big.size() - 7) << big << false;
    QTest::newRow("nothing known") << big << QByteArray() << false;
    QTest::newRow("empty file, something known") << QByteArray() << big << false;
}

void TestIniFile::knownBytesAreComparedNotCopied()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(QByteArray, known);
    QFETCH(bool, shared);
    QVERIFY(writeAll(filePath(), onDisk));
    // The third argument is the caller's idea of the content; the checks below must hold whether
    // it is right or stale.
    IniFile profile(pathOf(filePath()), IniFile::ForUpdate, known);
    QCOMPARE(profile.bytesRead(), onDisk);
    // Compares addresses, not contents: they are equal only if the profile answers with the very
    // buffer it was handed. constData() does not detach, so asking does not disturb the sharing.
    QCOMPARE(profile.bytesRead().constData() == known.constData(), shared);
    QCOMPARE(profile.bytesOnDisk(), onDisk);
    // What was written is what is known afterwards.
    profile.writeString("S", "added", "1");
    profile.flush();
    // After a flush the profile's record has to follow its own write, or the bytes handed to the
    // next save would be out of date.
    QCOMPARE(profile.bytesOnDisk(), readAll(filePath()));
}

// The rule in short, as the rows set it: leading blanks are allowed and trailing ones not; a sign
// goes with decimal digits only; hex is marked by $, x or 0x in either case; and the whole text
// must be used up.
void TestIniFile::integerRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");

    const auto ok = [](const char* text, int value) {
        QTest::newRow(text) << QByteArray(text) << true << value;
    };
    // The 0 is a filler: for an invalid text integerRule() checks that the output was left alone
    // and does not use this column.
    const auto bad = [](const char* text) {
        QTest::newRow(text) << QByteArray(text) << false << 0;
    };

    ok("0", 0);
    ok("179", 179);
    ok("+5", 5);
    ok("-0", 0);
    ok("-1", -1);
    // A leading zero does not mean octal, which would give 8.
    ok("010", 10);
    ok("2147483647", INT_MAX);
    ok("-2147483648", INT_MIN);
    // Leading zeros do not count against the range, so the check has to be on the value and not on
    // the number of digits; the hex row with 14 digits below says the same.
    ok("00000000000000000000042", 42);
    ok("$FF", 255);
    ok("$ff", 255);
    ok("x10", 16);
    ok("X10", 16);
    ok("0x10", 16);
    ok("0X1a", 26);
    // Hex fills the 32 bits of the int as a pattern, so the top bit makes it negative: FFFFFFFF is
    // -1 and 80000000 is INT_MIN. One bit more, as in 0x100000000, is refused.
    ok("0XFFFFFFFF", -1);
    ok("$80000000", INT_MIN);
    ok("0x00000000000010", 16);
    ok(" 7", 7);
    ok("\t 7", 7);
    ok(" $7", 7);
    bad("");
    bad("   ");
    bad("7 ");
    bad("+");
    bad("-");
    bad("--1");
    bad("+-1");
    // One past INT_MAX and, in the next row, one below INT_MIN: decimal numbers are refused there
    // and do not wrap round.
    bad("2147483648");
    bad("-2147483649");
    bad("99999999999999999999999");
    bad("0x100000000");
    bad("$1FFFFFFFF");
    bad("-$1");
    bad("+$1");
    bad("-0x1");
    bad("$");
    bad("x");
    bad("0x");
    bad("0x1G");
    bad("$ 1");
    bad("1e3");
    bad("1.0");
    bad("12a");
    bad("0b1");
    bad("yes");
    bad("true");
    // Not made with bad(), whose const char* would end at the nul and test the valid text "1"
    // instead.
    QTest::newRow("nul after digits") << QByteArray("1\0", 2) << false << 0;
}

void TestIniFile::integerRule()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // A value that no valid row yields, so the second comparison shows that a failed parse leaves
    // the caller's variable untouched.
    int parsed = 12345;
    QCOMPARE(parseIniInteger(text, &parsed), valid);
    QCOMPARE(parsed, valid ? value : 12345);
}

void TestIniFile::readIntegerAndBool_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("integer");     // with the default -1
    QTest::addColumn<bool>("flag");       // with the default false
    QTest::addColumn<bool>("flagOrTrue"); // with the default true

    // Valid although the integer rule refuses "7 ": the read trims the value's outer blanks before
    // it is parsed.
    QTest::newRow("blanks around") << QByteArray("v= 7 ") << 7 << true << true;
    QTest::newRow("quoted") << QByteArray("v=\"7\"") << 7 << true << true;
    QTest::newRow("quoted with leading blank") << QByteArray("v=' 7'") << 7 << true << true;
    // The quotes shield the trailing blank from trimming, so the parser sees "7 " and the defaults
    // come back; in the row above the shielded blank leads and is accepted.
    QTest::newRow("quoted with trailing blank") << QByteArray("v='7 '") << -1 << false << true;
    QTest::newRow("empty") << QByteArray("v=") << -1 << false << true;
    QTest::newRow("missing") << QByteArray("w=5") << -1 << false << true;
    QTest::newRow("0") << QByteArray("v=0") << 0 << false << false;
    QTest::newRow("1") << QByteArray("v=1") << 1 << true << true;
    QTest::newRow("2") << QByteArray("v=2") << 2 << true << true;
    // The integer column cannot tell this from the default -1, but the flag with default false
    // comes out true, which shows that the value was parsed.
    QTest::newRow("-1") << QByteArray("v=-1") << -1 << true << true;
    QTest::newRow("0x10") << QByteArray("v=0x10") << 16 << true << true;
    QTest::newRow("$0") << QByteArray("v=$0") << 0 << false << false;
    // Words are no numbers, so readBool() answers with its default and not with true.
    QTest::newRow("yes") << QByteArray("v=yes") << -1 << false << true;
    QTest::newRow("true") << QByteArray("v=true") << -1 << false << true;
}

void TestIniFile::readIntegerAndBool()
{
    QFETCH(QByteArray, line);
    QFETCH(int, integer);
    QFETCH(bool, flag);
    QFETCH(bool, flagOrTrue);
    QVERIFY(writeAll(filePath(), "[S]\r\n" + line + "\r\n"));
    const IniFile profile(pathOf(filePath()));
    QCOMPARE(profile.readInteger("S", "v", -1), integer);
    // Asked with both defaults: a value that parses gives the same answer twice, while one that
    // does not gives back the default each time.
    QCOMPARE(profile.readBool("S", "v", false), flag);
    QCOMPARE(profile.readBool("S", "v", true), flagOrTrue);
}

// Each row applies operations "w|section|key|value", "d|section|key" or
// "r|section|old key|new key" to a file (or to no file) and flushes.
void TestIniFile::write_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("ops");
    QTest::addColumn<QByteArray>("expected");

    // For rows that start from an existing file; the rows without one are spelled out, since
    // exists must be false for them.
    const auto row = [](const char* name, const QByteArray& file, QList<QByteArray> ops,
                        const QByteArray& expected) {
        QTest::newRow(name) << true << file << ops << expected;
    };

    // The operations are split at "|", so the last one writes key "A=b" with value "c". The line
    // becomes A=b=c, which a read takes apart at the first "=".
    QTest::newRow("new file") << false << QByteArray()
                              << QList<QByteArray>{"w|Last|Top|179", "w|Last|Left|402",
                                                   "w|MacList|A=b|c"}
                              << QByteArray("[Last]\r\nTop=179\r\nLeft=402\r\n"
                                            "[MacList]\r\nA=b=c\r\n");
    QTest::newRow("deleting in no file creates none")
        << false << QByteArray() << QList<QByteArray>{"d|S|k"} << QByteArray("<no file>");
    row("empty file", "", {"w|S|k|v"}, "[S]\r\nk=v\r\n");
    // What stands before the "=" is kept with its blanks and spelling, and what follows it is
    // replaced as a whole, the blanks around the old value included.
    row("value replaced where the line stands, key and spacing kept",
        "[S]\r\n  KEY \t= old value  \r\nnext=1\r\n", {"w|s|key|new"},
        "[S]\r\n  KEY \t=new\r\nnext=1\r\n");
    row("value written unchanged", "[S]\r\n", {"w|S|k| a=b \"c\" "}, "[S]\r\nk= a=b \"c\" \r\n");
    // A read drops one pair of matching quotes: such a value goes into another.
    row("a value in quotes is written in another pair", "[S]\r\n",
        {"w|S|d|\"q\"", "w|S|s|'q'", "w|S|e|''", "w|S|b| \"a b\" \t"},
        "[S]\r\nd=\"\"q\"\"\r\ns=\"'q'\"\r\ne=\"''\"\r\nb=\"\"a b\"\"\r\n");
    // A pair needs the same quote as first and last byte and at least two bytes. These values fail
    // one or the other, so a read leaves them alone and wrapping is not needed.
    row("quotes that make no pair are written as they are", "[S]\r\n",
        {"w|S|a|\"q'", "w|S|b|\"", "w|S|c|a\"b\"", "w|S|d|\"a\"b"},
        "[S]\r\na=\"q'\r\nb=\"\r\nc=a\"b\"\r\nd=\"a\"b\r\n");
    row("a quoted value written again changes nothing", "[S]\r\nk=\"\"q\"\"\r\n", {"w|S|k|\"q\""},
        "[S]\r\nk=\"\"q\"\"\r\n");
    row("two writes, last one stays", "[S]\r\nk=1\r\n", {"w|S|k|x", "w|S|K|y"}, "[S]\r\nk=y\r\n");
    row("new key at the end of a section that is not the last", "[A]\r\na=1\r\n\r\n[B]\r\nb=1\r\n",
        {"w|A|c|2", "w|A|d|3"}, "[A]\r\na=1\r\nc=2\r\nd=3\r\n\r\n[B]\r\nb=1\r\n");
    // b=2 is the last key line, so c=3 goes right below it. The comment about B and the blank
    // lines stay next to the header they lead up to; the comment and the odd line between a and b
    // do not matter for the place.
    row("new key after the last key line, before closing comments and blanks",
        "[A]\r\na=1\r\n;\r\nodd\r\nb=2\r\n; about B\r\n \t\r\n\r\n[B]\r\n", {"w|A|c|3"},
        "[A]\r\na=1\r\n;\r\nodd\r\nb=2\r\nc=3\r\n; about B\r\n \t\r\n\r\n[B]\r\n");
    // With no key line to follow, the comment is the last line that is not blank, and a goes below
    // it; b then follows a by the usual rule.
    row("section without keys: after its last non-blank line", "[A]\r\n; about A\r\n\r\n[B]\r\n",
        {"w|A|a|1", "w|A|b|2"}, "[A]\r\n; about A\r\na=1\r\nb=2\r\n\r\n[B]\r\n");
    row("new key in the last section", "[A]\r\na=1\r\n\r\n", {"w|A|b|2"},
        "[A]\r\na=1\r\nb=2\r\n\r\n");
    row("new key under a header at the end without line end", "[A]", {"w|A|a|1"}, "[A]\r\na=1\r\n");
    row("new section after a last line without line end", "[A]\r\na=1", {"w|B|b|2"},
        "[A]\r\na=1\r\n[B]\r\nb=2\r\n");
    row("new section after trailing blank lines", "[A]\r\na=1\r\n\r\n", {"w|B|b|2"},
        "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n");
    // Line ends are not made uniform: old lines keep their LF, while inserted lines, the new
    // header among them, end in CRLF.
    row("untouched lf lines keep lf, new lines get crlf", "[A]\na=1\n[B]\nb=1\n",
        {"w|A|c|3", "w|C|k|v"}, "[A]\na=1\nc=3\r\n[B]\nb=1\n[C]\r\nk=v\r\n");
    row("rewritten line keeps its own line end", "[A]\na=1\nb=1\n", {"w|A|a|2"}, "[A]\na=2\nb=1\n");
    row("cr only", "[A]\ra=1\r", {"w|A|b|2", "w|A|a|0"}, "[A]\ra=0\rb=2\r\n");
    row("section names match without case", "[last]\r\n", {"w|Last|Top|5"}, "[last]\r\nTop=5\r\n");
    row("same value again changes nothing", "[S]\r\nk = v \r\n", {"w|S|k| v "},
        "[S]\r\nk = v \r\n");
    row("delete removes the line", "[A]\r\na=1\r\nb=2\r\n[B]\r\na=1\r\n", {"d|A|A"},
        "[A]\r\nb=2\r\n[B]\r\na=1\r\n");
    row("delete a missing key or section", "[A]\r\na=1\r\n", {"d|A|b", "d|B|a"}, "[A]\r\na=1\r\n");
    // The delete gives up the line's old place, so the later write counts as a new key, unlike a
    // plain write, which would leave a in first position.
    row("delete then write appends at the end", "[A]\r\na=1\r\nb=2\r\n", {"d|A|a", "w|A|a|3"},
        "[A]\r\nb=2\r\na=3\r\n");
    row("delete the last line without line end", "[A]\r\na=1\r\nb=2", {"d|A|b"}, "[A]\r\na=1\r\n");
    // The write changes k=1 to k=x and the delete takes that line away; K=2 is then the first
    // match, so the last write must turn it into K=y and not add a line.
    row("duplicate key: write hits the first, delete uncovers the second", "[A]\r\nk=1\r\nK=2\r\n",
        {"w|A|k|x", "d|A|k", "w|A|k|y"}, "[A]\r\nK=y\r\n");
    row("duplicate section: writes go to the first", "[A]\r\na=1\r\n[B]\r\n[a]\r\nz=1\r\n",
        {"w|A|z|2"}, "[A]\r\na=1\r\nz=2\r\n[B]\r\n[a]\r\nz=1\r\n");
    row("key before any section is no key of a section", "k=1\r\n", {"w|S|k|2"},
        "k=1\r\n[S]\r\nk=2\r\n");
    const QByteArray abc = "[A]\r\na=1\r\nb=2\r\nc=3\r\n";
    row("rename keeps the line's place and value", abc, {"r|A|b|x"},
        "[A]\r\na=1\r\nx=2\r\nc=3\r\n");
    row("a renamed key is found where it stands", abc, {"r|A|b|x", "w|A|x|9"},
        "[A]\r\na=1\r\nx=9\r\nc=3\r\n");
    row("the old key is gone after a rename", abc, {"r|A|b|x", "w|A|b|5"},
        "[A]\r\na=1\r\nx=2\r\nc=3\r\nb=5\r\n");
    // The target's line and value win: a=1 vanishes and c=3 stays, so the section does not end up
    // with two lines for c.
    row("rename onto a key the section has drops the old line", abc, {"r|A|a|c"},
        "[A]\r\nb=2\r\nc=3\r\n");
    // B matches b when case is ignored, so the renamed line must not be taken for another key that
    // is already there and dropped. The write afterwards finds it under the new spelling.
    row("rename to another case of the key", abc, {"r|A|b|B", "w|A|b|7"},
        "[A]\r\na=1\r\nB=7\r\nc=3\r\n");
    row("rename of a missing key or section", abc, {"r|A|z|y", "r|Z|a|b"}, abc);
    // The name and the blanks on both sides of it are replaced, while the bytes after the "=" are
    // not touched.
    row("rename keeps what stands after the =", "[A]\r\n  k =  v \r\n", {"r|A|k|n"},
        "[A]\r\nn=  v \r\n");
    // The first line becomes n, so the next lookup of k has to reach K=2, which the duplicate hid
    // until then.
    row("rename of a duplicate key: the second one stays", "[A]\r\nk=1\r\nK=2\r\n",
        {"r|A|k|n", "w|A|k|x"}, "[A]\r\nn=1\r\nK=x\r\n");
    // The lengths keep the nul bytes in: four lines of 5 bytes are 20, and the added k=v line
    // makes 25. The line with nuls has an "=", so it is the last key line and k goes below it.
    row("comments, odd lines and nul bytes kept", QByteArray("; c\r\n[S]\r\nodd\r\n\0=\0\r\n", 20),
        {"w|S|k|v"}, QByteArray("; c\r\n[S]\r\nodd\r\n\0=\0\r\nk=v\r\n", 25));
}

void TestIniFile::write()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, ops);
    QFETCH(QByteArray, expected);
    if (exists) {
        QVERIFY(writeAll(filePath(), file));
    }
    IniFile profile(pathOf(filePath()));
    for (const QByteArray& op : ops) {
        // Splits at each "|", so a name or value in a row cannot contain one.
        const QList<QByteArray> parts = op.split('|');
        if (parts[0] == "w") {
            profile.writeString(parts[1], parts[2], parts[3]);
        } else if (parts[0] == "r") {
            profile.renameKey(parts[1], parts[2], parts[3]);
        } else {
            profile.deleteKey(parts[1], parts[2]);
        }
    }
    profile.flush();
    QCOMPARE(readAll(filePath()), expected);
}

// Checks that changes are visible to reads, listings and lookups in other case before anything is
// flushed, and that the file then agrees.
void TestIniFile::readsSeeOwnWrites()
{
    QVERIFY(writeAll(filePath(), "[S]\r\nk=1\r\n"));
    IniFile profile(pathOf(filePath()));
    profile.writeInteger("S", "k", -7);
    profile.writeBool("T", "flag", true);
    // Without its outer blanks the value is a matching pair of quotes around x, so it is stored
    // inside a double pair; the read below strips that pair and gives 'x' with its own quotes.
    profile.writeString("S", "new", "  'x'  ");
    QCOMPARE(profile.readInteger("S", "K", 0), -7);
    QCOMPARE(profile.readBool("t", "FLAG", false), true);
    QCOMPARE(profile.readString("S", "new", "d"), QByteArray("'x'"));
    // Key new stands in S right after k, although T was created between the two writes.
    QCOMPARE(keysOf(profile, "S"), (QList<QByteArray>{"k", "new"}));
    profile.deleteKey("S", "k");
    QCOMPARE(profile.readString("S", "k", "gone"), QByteArray("gone"));
    QCOMPARE(keysOf(profile, "S"), QList<QByteArray>{"new"});
    QCOMPARE(profile.path(), pathOf(filePath()));
    profile.flush();
    QCOMPARE(readAll(filePath()), QByteArray("[S]\r\nnew=\"'x'\"\r\n[T]\r\nflag=1\r\n"));
    // And so does the next reader.
    QCOMPARE(IniFile(pathOf(filePath())).readString("S", "new", "d"), QByteArray("'x'"));
}

// Both operations ask for what the file already says: k is 1 and the other key is missing. The
// contents alone could not show a needless rewrite, since it would produce the same bytes, so the
// inode is compared too.
void TestIniFile::unchangedFileIsNotRewritten()
{
    const QByteArray bytes("[S]\nk=1\n");
    QVERIFY(writeAll(filePath(), bytes));
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &before), 0);
    {
        IniFile profile(pathOf(filePath()));
        profile.writeString("S", "k", "1");
        profile.deleteKey("S", "missing");
        profile.flush();
    }
    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &after), 0);
    // A rewrite through a temporary file would have given the path a new inode.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(readAll(filePath()), bytes);
}

// Things that exist where the file should be and cannot be read as one:
// those a test of the executable makes too, and two only a test in process
// can make.
namespace {
// The first four values index the array kinds in readErrors(), so their order and that array's
// must stay the same.
enum class Thing
{
    NoPermission,
    Folder,
    Fifo,
    DevZeroLink,
    TooLongPath,
    TooLarge
};
} // namespace

void TestIniFile::readErrors_data()
{
    // Holds a Thing as an int; readErrors() casts it back.
    QTest::addColumn<int>("thing");
    QTest::addColumn<QByteArray>("reason");

    // The expected text comes from strerror(), so it is the system's own wording and fits the
    // platform the test runs on.
    QTest::newRow("mode 0000") << int(Thing::NoPermission) << QByteArray(std::strerror(EACCES));
    QTest::newRow("a folder") << int(Thing::Folder) << QByteArray(std::strerror(EISDIR));
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no end,
    // so both have to be refused for their kind and not by trying to read them through.
    QTest::newRow("a FIFO, no writer") << int(Thing::Fifo) << QByteArray("not a regular file");
    QTest::newRow("a symbolic link to /dev/zero")
        << int(Thing::DevZeroLink) << QByteArray("not a regular file");
    QTest::newRow("a path longer than PATH_MAX")
        << int(Thing::TooLongPath) << QByteArray(std::strerror(ENAMETOOLONG));
    // 2 GiB are 2147483648 bytes, one more than the largest int.
    QTest::newRow("2 GiB, one byte beyond the bound")
        << int(Thing::TooLarge) << QByteArray("file too large");
}

// Each is an error naming the file and the reason, and an update names the
// write it cannot make; nothing is changed, and nothing is left beside it.
void TestIniFile::readErrors()
{
#ifndef Q_OS_UNIX
    QSKIP("paths as bytes, FIFOs and file modes: Unix");
#else
    QFETCH(int, thing);
    QFETCH(QByteArray, reason);
    const QByteArray folder = QFile::encodeName(m_dir.path());
    QByteArray path = QFile::encodeName(filePath());
    const QByteArray content = "[Last]\r\nHost=127.0.0.1\r\n";
    const QByteArray deepTop = folder + '/' + QByteArray(200, 'd');
    // The QVERIFY macros return from the function on failure, so the nested folders are removed by
    // a guard that runs on every way out.
    const auto removeDeep = qScopeGuard([&] { removeTree(deepTop); });

    QString why;
    switch (Thing(thing)) {
    case Thing::NoPermission:
    case Thing::Folder:
    case Thing::Fifo:
    case Thing::DevZeroLink: {
        const Unreadable kinds[] = {Unreadable::NoPermission, Unreadable::Folder, Unreadable::Fifo,
                                    Unreadable::DevZeroLink};
        QVERIFY2(makeUnreadable(kinds[thing], path, content, &why), qPrintable(why));
        break;
    }
    case Thing::TooLongPath:
        // A real file at the end of folders nested deeper than one call can name.
        path = makeDeepFolder(folder, PATH_MAX);
        QVERIFY(!path.isEmpty());
        path += "/Arvale.ini";
        QVERIFY(writeBytesBelow(folder, path.mid(folder.size() + 1), content));
        break;
    case Thing::TooLarge: {
        // Sparse: it claims 2 GiB and takes no room.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        // The shift is done in off_t, as it would overflow a 32-bit int. The result is checked
        // after the close, so a failure does not leave the descriptor open.
        const bool sized = ::ftruncate(fd, off_t(1) << 31) == 0;
        ::close(fd);
        QVERIFY(sized);
        break;
    }
    }
    // Gives a picture of the file to compare before and after. The overlong path cannot be handed
    // to the system in one piece, so there the bytes are read from the folder downwards.
    const auto state = [&] {
        return Thing(thing) == Thing::TooLongPath
                   ? readBytesBelow(folder, path.mid(folder.size() + 1))
                   : fileState(path);
    };
    const QByteArray before = state();
    const QList<QByteArray> entries = folderEntries(folder);
    const std::filesystem::path file(path.toStdString());

    QByteArray look;
    QByteArray update;
    {
        // Needed for the row with mode 0000 alone. It ends with this block, so the later checks
        // run without it, and the row is skipped where it cannot be set up.
        std::optional<PermissionBound> bound;
        if (Thing(thing) == Thing::NoPermission) {
            bound.emplace();
            if (!bound->isValid())
                QSKIP(qPrintable(bound->whyNot()));
        }
        try {
            // No read is asked for: the constructor itself has to throw.
            const IniFile profile(file);
            look = "no error";
        } catch (const FileReadError& e) {
            look = e.what();
        }
        try {
            IniFile profile(file, IniFile::ForUpdate);
            update = "no error";
        } catch (const FileReadError& e) {
            // The prefix makes a FileReadError fail the comparison below, where an update must
            // complain about the write.
            update = QByteArray("a read error: ") + e.what();
        } catch (const std::runtime_error& e) {
            update = e.what();
        }
    }
    QCOMPARE(look, "Unable to read " + path + ": " + reason);
    QCOMPARE(update, "Unable to write to " + path);
    // Neither attempt may have altered the file, nor left a temporary or lock file next to it.
    QCOMPARE(state(), before);
    QCOMPARE(folderEntries(folder), entries);
    // The first call takes away a file, FIFO or link and the second a folder, whichever the row
    // left behind.
    QFile::remove(filePath());
    QDir(m_dir.path()).rmdir(QStringLiteral("Arvale.ini"));
#endif
}

void TestIniFile::symbolicLinks_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("to a file: the file is rewritten") << true;
    QTest::newRow("to nothing: no file yet, then made") << false;
}

// A link stays a link: a save writes the file it names.
void TestIniFile::symbolicLinks()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links: Unix");
#else
    QFETCH(bool, targetExists);
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // The link at the usual path is left dangling by this; init() removes it before the next test.
    const auto cleanup = qScopeGuard([&] { QDir(elsewhere).removeRecursively(); });
    const QString target = elsewhere + QStringLiteral("/real.ini");
    if (targetExists)
        QVERIFY(writeAll(target, "[S]\r\nk=1\r\n"));
    // Relative to the link's own folder.
    QCOMPARE(::symlink("elsewhere/real.ini", QFile::encodeName(filePath()).constData()), 0);
    {
        IniFile profile(pathOf(filePath()), IniFile::ForUpdate);
        // A link that leads nowhere counts as a file that does not exist yet, so the default comes
        // back and opening is no error.
        QCOMPARE(profile.readString("S", "k", "none"), QByteArray(targetExists ? "1" : "none"));
        profile.writeString("S", "j", "2");
        profile.flush();
    }
    // Had the save replaced the link by a regular file, there would be no target to report.
    // symLinkTarget() gives an absolute path, hence the comparison with target and not with the
    // relative text.
    QCOMPARE(QFileInfo(filePath()).symLinkTarget(), target);
    QCOMPARE(readAll(target),
             QByteArray(targetExists ? "[S]\r\nk=1\r\nj=2\r\n" : "[S]\r\nj=2\r\n"));
    // A temporary file, if one was used, must be gone from the target's folder.
    QCOMPARE(folderEntries(QFile::encodeName(elsewhere)), QList<QByteArray>{"real.ini"});
#endif
}

void TestIniFile::newFileReadableAs_data()
{
    QTest::addColumn<int>("model"); // its mode; 0: none given, -1: given but not there
    QTest::addColumn<int>("mode");
    // 0644 is 0666 without the bits of the umask 022 that the test sets.
    QTest::newRow("no model: as the umask allows") << 0 << 0644;
    // Has to come before the row that creates model.ini: init() does not remove that file, so in
    // the other order the model would be there.
    QTest::newRow("a model that is not there: the owner's alone") << -1 << 0600;
    QTest::newRow("others may read the model, its group not") << 0604 << 0604;
}

// Who may read a new file that holds secrets: no more than may read the model.
void TestIniFile::newFileReadableAs()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes: Unix");
#else
    QFETCH(int, model);
    QFETCH(int, mode);
    const QString modelPath = m_dir.filePath(QStringLiteral("model.ini"));
    if (model > 0) {
        QVERIFY(writeAll(modelPath, "[S]\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(modelPath).constData(), mode_t(model)), 0);
    }
    // Fixes the mask, so that the result does not depend on the caller's environment, and puts the
    // old one back straight after the call, before a failing check could return. The variable
    // hides the function's name, hence the :: in the calls.
    const mode_t umask = ::umask(022);
    FileStorage::replace(pathOf(filePath()), "x",
                         model == 0 ? std::filesystem::path() : pathOf(modelPath));
    ::umask(umask);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(filePath()).constData(), &st), 0);
    // The mask 07777 drops the file type, which st_mode holds as well.
    QCOMPARE(st.st_mode & 07777, mode_t(mode));
#endif
}

void TestIniFile::updateHoldsTheLock_data()
{
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("the file itself") << false << true;
    // No temporary file can be made: written in place.
    QTest::newRow("folder 0555: the file itself") << true << true;
    // The first save makes the file: until then its folder is what is locked.
    QTest::newRow("no file yet: its folder") << false << false;
}

// An update holds the lock until it goes: flock shuts out any other open of
// it, in this process too, so a second update waits and then gives up.
// Nothing is made beside the file for it.
void TestIniFile::updateHoldsTheLock()
{
#ifndef Q_OS_UNIX
    QSKIP("file modes: Unix");
#else
    QFETCH(bool, readOnlyFolder);
    QFETCH(bool, fileExists);
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/Arvale.ini");
    if (fileExists)
        QVERIFY(writeAll(file, "[S]\r\nk=1\r\n"));
    std::optional<PermissionBound> bound;
    // Declared after bound, so it runs before bound is destroyed and may still use it. The folder
    // needs its write permission back first, as entries of a 0555 folder cannot be removed.
    const auto cleanup = qScopeGuard([&] {
        bound.reset();
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QDir(folder).removeRecursively();
    });
    if (readOnlyFolder) {
        // Done after the file was written, since no file could be created in the folder from here
        // on.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        bound.emplace();
        if (!bound->isValid())
            QSKIP(qPrintable(bound->whyNot()));
    }

    const QList<QByteArray> alone{"Arvale.ini"};
    {
        IniFile update(pathOf(file), IniFile::ForUpdate);
        QCOMPARE(folderEntries(QFile::encodeName(folder)),
                 fileExists ? alone : QList<QByteArray>());
        QByteArray message = "no error";
        // Waits its 50 milliseconds and must then throw. If it got the lock, message would stay
        // "no error" and the comparison would fail.
        try {
            const FileLock second(pathOf(file), std::chrono::milliseconds(50));
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        QCOMPARE(message,
                 "Unable to write to " + QFile::encodeName(file) + ": locked by another process");
        // A look at the file takes no lock.
        QCOMPARE(IniFile(pathOf(file)).readString("S", "k", "none"),
                 QByteArray(fileExists ? "1" : "none"));
        update.writeString("S", "k", "2");
        // The save happens while the lock is held; the lock goes with the profile at the end of
        // this block.
        update.flush();
    }
    QCOMPARE(folderEntries(QFile::encodeName(folder)), alone);
    // Proves the release: with the update gone, the same short wait is enough to get the lock.
    const FileLock again(pathOf(file), std::chrono::milliseconds(50));
    QVERIFY(again.isHeld());
    QCOMPARE(readAll(file), QByteArray("[S]\r\nk=2\r\n"));
#endif
}

// Random files of the bytes that matter to the format, random writes and
// deletions: nothing crashes, a flushed file reads back what was written, and
// a file that was only read is left alone.
void TestIniFile::arbitraryBytesNeverBreakReadsOrWrites()
{
    static const char alphabet[] = "[]=; \t\r\n\0\"'aAbB\xB3\\\xA4\xFF";
    // A fixed seed gives the same files and operations on each run, so a failure can be repeated.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes;
        // 0 to 199 bytes, so an empty file can occur too.
        const int length = random.bounded(200);
        for (int i = 0; i < length; ++i) {
            // sizeof counts 20 bytes with the literal's ending nul. Less one, the index runs from
            // 0 to 18, which leaves that nul out but keeps the one written inside the alphabet.
            bytes += alphabet[random.bounded(int(sizeof alphabet) - 1)];
        }
        QVERIFY(writeAll(filePath(), bytes));

        QMap<QByteArray, QByteArray> written; // "section|key" in lower case -> value
        {
            IniFile profile(pathOf(filePath()));
            // Asks for the same section in two spellings and for names that may be missing. The
            // values are not compared; reading must just get through and leave the profile
            // unchanged for the flush below.
            for (const char* section : {"a", "A", "b", "aB"}) {
                for (const QByteArray& key : keysOf(profile, section)) {
                    profile.readString(section, key, "d");
                }
            }
            profile.flush();
            QCOMPARE(readAll(filePath()), bytes);

            const int ops = random.bounded(8);
            for (int i = 0; i < ops; ++i) {
                const QByteArray section(1, "aAbB"[random.bounded(4)]);
                // Names like a0 or B2. The alphabet has no digits, so no line of the random file
                // can already carry such a key.
                const QByteArray key = QByteArray(1, "abAB"[random.bounded(4)]) +
                                       QByteArray::number(random.bounded(3));
                // Lower-cased as the file ignores case: writing A|b1 and then a|B1 leaves one
                // entry, with the later value. There are 12 such pairs, so repeats do occur.
                const QByteArray id = (section + '|' + key).toLower();
                if (random.bounded(4) == 0) {
                    profile.deleteKey(section, key);
                    // The key is dropped from the expectations and not checked for being absent.
                    written.remove(id);
                } else {
                    // Free of blanks and quotes, so a read gives back just what was written.
                    const QByteArray value = "v" + QByteArray::number(random.bounded(100));
                    profile.writeString(section, key, value);
                    written.insert(id, value);
                }
            }
            profile.flush();
        }
        // A new profile, so the values come from the flushed file and not from the writer's
        // memory.
        const IniFile reread(pathOf(filePath()));
        for (auto it = written.cbegin(); it != written.cend(); ++it) {
            const QList<QByteArray> id = it.key().split('|');
            QCOMPARE(reread.readString(id[0], id[1], "<default>"), it.value());
        }
    }
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
