// Hostile settings files and arguments given to the real executable. Every
// run must end, send exactly what the MAC arguments and the ticked entries
// ask for, write exactly the expected lines to standard error, keep every
// line of the file byte for byte (but for the values documented as cut), and
// stay within a bound of memory.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <optional>

using Bytes = QList<QByteArray>;
// Big files are made by the test itself, not kept in the table's rows.
using FileMaker = QByteArray (*)();
Q_DECLARE_METATYPE(FileMaker)

namespace {

// The bound of one run, not a timing: the largest rows take seconds.
constexpr int kTimeoutMs = 120000;
// The loader reads at most this many bytes of a value.
constexpr qsizetype kValueLimit = 2047;

const QByteArray kLoopbackLast = QByteArrayLiteral("[Last]\r\nHost=127.0.0.1\r\n");
const QByteArray kNoDisplay = QByteArrayLiteral("Arvale: no display: ending as with /EXIT");

void appendMac(QByteArray& out, int i)
{
    static const char digits[] = "0123456789ABCDEF";
    quint64 value = 0x001A2B000000ull + quint64(i);
    char text[12];
    for (int k = 11; k >= 0; --k) {
        text[k] = digits[value & 0xF];
        value >>= 4;
    }
    out.append(text, 12);
}

QByteArray macOf(int i)
{
    QByteArray mac;
    appendMac(mac, i);
    return mac;
}

// n entries "MAC=<name i>" and a check mark for each, every tickEvery-th ticked.
template <typename Name>
void appendList(QByteArray& out, int n, int tickEvery, qsizetype nameBytes, Name name)
{
    out.reserve(out.size() + qsizetype(n) * (nameBytes + 34) + 32);
    out += "[MacList]\r\n";
    for (int i = 0; i < n; ++i) {
        appendMac(out, i);
        out += '=';
        name(out, i);
        out += "\r\n";
    }
    out += "[CheckList]\r\n";
    for (int i = 0; i < n; ++i) {
        appendMac(out, i);
        out += i % tickEvery == 0 ? "=1\r\n" : "=0\r\n";
    }
}

Bytes ticked(int n, int tickEvery)
{
    Bytes macs;
    for (int i = 0; i < n; i += tickEvery)
        macs << macOf(i);
    return macs;
}

constexpr int kLongNames = 50000;
constexpr int kLongTickEvery = 10000;

// Every byte of it is entry data: the list holds all the names, so whatever
// the program copies per entry, it copies 100 MB of.
QByteArray longNames()
{
    QByteArray file = kLoopbackLast;
    appendList(file, kLongNames, kLongTickEvery, kValueLimit, [](QByteArray& out, int i) {
        const QByteArray number = QByteArray::number(i);
        out += number;
        out.append(kValueLimit - number.size(), char('a' + i % 26));
    });
    return file;
}

constexpr qsizetype kHundredMb = 100'000'000;

// Built in place: each copy of 100 MB costs seconds in the sanitizer build.
QByteArray withHugeLine(const QByteArray& head, qsizetype size, char fill, const QByteArray& tail)
{
    QByteArray file;
    file.reserve(head.size() + size + tail.size());
    file += head;
    if (fill) {
        file.append(size, fill);
    } else {
        // "[" without "]", no "=", every other byte value: no entry, no header.
        QByteArray pattern;
        for (int c = 0; c < 256; ++c) {
            if (c != '\r' && c != '\n' && c != '=' && c != ']')
                pattern += char(c);
        }
        file += '[';
        for (qsizetype n = 1; n + pattern.size() <= size; n += pattern.size())
            file += pattern;
    }
    file += tail;
    return file;
}

QByteArray junkBetweenEntries()
{
    return withHugeLine(kLoopbackLast + "[MacList]\r\n" + macOf(0) + "=before\r\n", kHundredMb, 0,
                        "\r\n" + macOf(1) + "=after\r\n[CheckList]\r\n" + macOf(0) + "=1\r\n" +
                            macOf(1) + "=1\r\n");
}

QByteArray hugeName()
{
    return withHugeLine(kLoopbackLast + "[MacList]\r\n" + macOf(0) + "=first\r\n" + macOf(1) + "=",
                        kHundredMb, 'v',
                        "end\r\n" + macOf(2) + "=third\r\n[CheckList]\r\n" + macOf(0) + "=1\r\n" +
                            macOf(1) + "=1\r\n" + macOf(2) + "=1\r\n");
}

constexpr int kMillion = 1000 * 1000;
constexpr int kMillionTickEvery = 100000;

QByteArray millionKeys()
{
    QByteArray file = kLoopbackLast;
    appendList(file, kMillion, kMillionTickEvery, 10, [](QByteArray& out, int i) {
        out += "PC ";
        out += QByteArray::number(i);
    });
    return file;
}

QByteArray nulBytes()
{
    using namespace Qt::Literals::StringLiterals;
    // A reader that stops at a NUL would take "[MacList\0]" for the list, and
    // would lose the rest of each line.
    return "[Last]\r\nHost=127.0.0.1\r\nName=lab\0 2\r\nMac=0011\0AA\r\n"
           "[MacList\0]\r\n001A2B0000FF=not in the list\r\n"
           "[MacList]\r\n001A2B000000=na\0me\r\n001A2B000001\0tail=x\r\n\0\0\0=nul key\r\n"
           "\0\0\0\r\n001A2B000002=\0\r\n"
           "[Mac\0List]\r\n001A2B0000FE=hidden\r\n"
           "[Check\0List]\r\n001A2B000002=1\r\n"
           "[CheckList]\r\n001A2B000000=1\r\n001A2B000001\0tail=1\r\n\0\0\0=0\r\n"
           "001A2B000002=0\r\n001A2B0000FF=1\r\n001A2B0000FE=1\r\n"_ba;
}

constexpr int kCrOnly = 100000;

// Enough lines that a reader looking for LF beyond each CR would never end.
QByteArray crOnly()
{
    QByteArray file = "[Last]\rHost=127.0.0.1\r[MacList]\r";
    file.reserve(kCrOnly * 40);
    for (int i = 0; i < kCrOnly; ++i) {
        appendMac(file, i);
        file += "=PC " + QByteArray::number(i) + '\r';
    }
    file += "\r; the checks\r[CheckList]\r";
    for (int i = 0; i < kCrOnly; ++i) {
        appendMac(file, i);
        file += i % 25000 == 0 ? "=1\r" : "=0\r";
    }
    file.chop(1); // the last line has no end at all
    return file;
}

QByteArray invalidUtf8()
{
    return kLoopbackLast + "Name=\xFF\xFE lab \xC0\xAF\r\nMac=\xED\xA0\x80\r\n[MacList]\r\n" +
           macOf(0) + "=\xC0\xAF overlong\r\n" + macOf(1) +
           "=\xED\xA0\x80 surrogate \xF4\x90\x80\x80\r\n" + macOf(2) +
           "=\xE6\x97 cut \xE6\r\n\xFF\xFE\xFD=key of stray bytes\r\n[CheckList]\r\n" + macOf(0) +
           "=1\r\n" + macOf(1) + "=1\r\n" + macOf(2) + "=0\r\n\xFF\xFE\xFD=0\r\n";
}

// Big5 trailing bytes include '\', '[', ']', '@', '|', '~' and ASCII letters
// ("\244A": octal, as a hex escape would take the A).
QByteArray big5()
{
    return kLoopbackLast + "Name=\xB9\xEA\xC5\xE7\xAB\xC7\r\n[MacList]\r\n" + macOf(0) +
           "=\xB3\\\xA5\\\xBB\\\r\n" + macOf(1) + "=\xA4[\xA4]\r\n" + macOf(2) +
           "=\xA4@\xA4|\xA4~\244A\r\n\xB9\xEA\xC5\xE7=key in Big5\r\n[CheckList]\r\n" + macOf(0) +
           "=1\r\n" + macOf(1) + "=0\r\n" + macOf(2) + "=1\r\n\xB9\xEA\xC5\xE7=0\r\n";
}

QByteArray threeEntries()
{
    return "[MacList]\r\n" + macOf(0) + "=one\r\n" + macOf(1) + "=two\r\n" + macOf(2) +
           "=three\r\n[CheckList]\r\n" + macOf(0) + "=1\r\n" + macOf(1) + "=0\r\n" + macOf(2) +
           "=1\r\n";
}

// A program with a fixed buffer for the host would wake 127.0.0.1.
QByteArray longHost()
{
    return "[Last]\r\nHost=127.0.0.1" + QByteArray(100'000 - 9, 'h') + "\r\n" + threeEntries();
}

QByteArray loopbackThreeEntries()
{
    return kLoopbackLast + threeEntries();
}

// The file as the program splits it: a line ends at CR LF, LF or CR.
struct Line
{
    QByteArrayView text;
    QByteArrayView end;
};

QList<Line> linesOf(QByteArrayView file)
{
    // memchr, each found end kept until passed: the largest files are
    // compared in the sanitizer build too, where a loop per byte is slow.
    const char* const data = file.data();
    const qsizetype size = file.size();
    const auto find = [&](char c, qsizetype from) {
        const void* at = std::memchr(data + from, c, size_t(size - from));
        return at ? static_cast<const char*>(at) - data : size;
    };
    QList<Line> lines;
    qsizetype cr = -1;
    qsizetype lf = -1;
    qsizetype pos = 0;
    while (pos < size) {
        if (cr < pos)
            cr = find('\r', pos);
        if (lf < pos)
            lf = find('\n', pos);
        const qsizetype end = std::min(cr, lf);
        qsizetype next = end;
        if (next < size)
            next += (end == cr && lf == cr + 1) ? 2 : 1;
        lines.append({file.sliced(pos, end - pos), file.sliced(end, next - end)});
        pos = next;
    }
    return lines;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The section a header line opens; empty for any other line.
std::optional<QByteArrayView> headerName(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    const qsizetype close = t.lastIndexOf(']');
    if (t.empty() || t.front() != '[' || close < 1)
        return std::nullopt;
    return trimmed(t.sliced(1, close - 1));
}

bool isKeyLine(QByteArrayView text)
{
    const QByteArrayView t = trimmed(text);
    return !t.empty() && t.front() != ';' && !headerName(t) && t.contains('=');
}

QByteArrayView keyOf(QByteArrayView text)
{
    return trimmed(text.first(text.indexOf('=')));
}

// The headers and key lines of the list sections (ASCII case ignored), in order.
QList<QByteArrayView> listEntriesOf(const QList<Line>& lines)
{
    const auto isList = [](QByteArrayView name) {
        for (const QByteArrayView list : {QByteArrayView("MacList"), QByteArrayView("CheckList")}) {
            if (name.size() == list.size() && name.compare(list, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    QList<QByteArrayView> entries;
    bool inside = false;
    for (const Line& line : lines) {
        if (const auto name = headerName(line.text)) {
            inside = isList(*name);
            if (inside)
                entries.append(line.text);
        } else if (inside && isKeyLine(line.text)) {
            entries.append(line.text);
        }
    }
    return entries;
}

QString shown(QByteArrayView text)
{
    return QString::fromLatin1(
        text.first(std::min<qsizetype>(text.size(), 48)).toByteArray().toPercentEncoding(" =[];"));
}

// Empty when every line of `before` is in `after`, in order, with its line
// end (the last line may gain one), the lines of a key in cutKeys with the
// value cut as the loader cuts it (no value here has blanks or quotes
// around it); and when [MacList] and [CheckList] hold the same lines before
// and after: the save adds no entry to a file that has a check mark for
// every name. Otherwise what differs.
QString linesKept(const QByteArray& before, const QByteArray& after, const Bytes& cutKeys)
{
    QList<Line> expected = linesOf(before);
    Bytes cutLines;
    for (Line& line : expected) {
        if (!cutKeys.isEmpty() && isKeyLine(line.text) &&
            cutKeys.contains(keyOf(line.text).toByteArray())) {
            const qsizetype valueStart = line.text.indexOf('=') + 1;
            const qsizetype valueSize = std::min(line.text.size() - valueStart, kValueLimit);
            cutLines.append(line.text.first(valueStart + valueSize).toByteArray());
            line.text = cutLines.last();
        }
    }
    const QList<Line> got = linesOf(after);

    qsizetype j = 0;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Line& e = expected[i];
        const bool anyEnd = i + 1 == expected.size() && e.end.empty();
        while (j < got.size() && !(got[j].text == e.text && (anyEnd || got[j].end == e.end)))
            ++j;
        if (j == got.size())
            return QStringLiteral("line %1 of %2 is lost or changed: %3")
                .arg(i + 1)
                .arg(expected.size())
                .arg(shown(e.text));
        ++j;
    }

    const QList<QByteArrayView> want = listEntriesOf(expected);
    const QList<QByteArrayView> have = listEntriesOf(got);
    if (want != have)
        return QStringLiteral("[MacList] and [CheckList] held %1 lines and hold %2")
            .arg(want.size())
            .arg(have.size());
    return QString();
}

QStringList hex(const Bytes& datagrams)
{
    QStringList list;
    for (const QByteArray& d : datagrams)
        list << QString::fromLatin1(d.toHex());
    return list;
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private:
    static void addColumns()
    {
        QTest::addColumn<FileMaker>("file");
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<Bytes>("errors"); // the lines of standard error, exactly
        QTest::addColumn<Bytes>("sent");   // MAC texts whose packets arrive, in order
        QTest::addColumn<Bytes>("cutKeys");
        QTest::addColumn<int>("peakMb"); // the child's resident set at its largest
    }

    static void runRow()
    {
        QFETCH(FileMaker, file);
        QFETCH(Bytes, arguments);
        QFETCH(int, exitCode);
        QFETCH(Bytes, errors);
        QFETCH(Bytes, sent);
        QFETCH(Bytes, cutKeys);
        QFETCH(int, peakMb);

        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        const QByteArray before = file();
        arvale.writeSettings(before);

        QElapsedTimer clock;
        clock.start();
        const auto result = arvale.run(arguments, ArvaleRun::Display::Offscreen, kTimeoutMs);
        qInfo("%lld ms, peak %ld KB, file %lld bytes", clock.elapsed(), result.peakMemoryKb,
              before.size());

        QVERIFY2(result.finished, "still running at the time limit");
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, exitCode);
        Bytes lines = result.standardError.split('\n');
        if (lines.last().isEmpty())
            lines.removeLast();
        QCOMPARE(lines, errors);
        QStringList want;
        for (const QByteArray& mac : sent)
            want << QString::fromLatin1(magicPacketFor(mac).toHex());
        QCOMPARE(hex(result.datagrams), want);
        QVERIFY2(result.peakMemoryKb <= peakMb * 1024L,
                 qPrintable(QStringLiteral("%1 KB").arg(result.peakMemoryKb)));

        const QByteArray after = arvale.readSettings();
        if (exitCode != 0) {
            // Start-up ended: nothing is saved.
            QVERIFY2(after == before, "the file changed");
            return;
        }
        QVERIFY2(after.startsWith("Top=") || after.contains("\nTop=") || after.contains("\rTop="),
                 "the save at exit did not write the file");
        const QString lost = linesKept(before, after, cutKeys);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
    }

private Q_SLOTS:
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
    }

    void hostileFiles_data()
    {
        addColumns();
        const Bytes wake{"/WAKEUP", "/EXIT"};

        // Memory bounds in MB: about 1.4 times the larger of the peaks measured
        // in the normal build and in the ASan+UBSan build (whose allocator
        // pads every block and keeps up to 256 MB of freed ones), given as
        // "normal / ASan" below. Qt alone takes 34 / 60. A widget per list row,
        // or a copy of the rest of the file per entry, would pass them many
        // times over.

        // The largest entries kept, and nothing else: every copy the program
        // makes per entry is a copy of the whole file. The load holds the
        // file and the list its names; the save reads the file again and
        // builds the new one whole. 346 / 717.
        QTest::newRow("100 MB of entries with 2047-byte names")
            << FileMaker(longNames) << wake << 0 << Bytes{} << ticked(kLongNames, kLongTickEvery)
            << Bytes{} << 1000;
        // One line no rule applies to, carried through the load and the save
        // with the entries on both sides of it. 229 / 394.
        QTest::newRow("100 MB line that is no entry")
            << FileMaker(junkBetweenEntries) << wake << 0 << Bytes{} << Bytes{macOf(0), macOf(1)}
            << Bytes{} << 600;
        // A value is read as its first 2047 bytes, and saved so. 131 / 284.
        QTest::newRow("100 MB name, cut")
            << FileMaker(hugeName) << wake << 0 << Bytes{} << Bytes{macOf(0), macOf(1), macOf(2)}
            << Bytes{macOf(1)} << 400;
        // 40 MB, a million list rows. 294 / 648.
        QTest::newRow("a million keys") << FileMaker(millionKeys) << wake << 0 << Bytes{}
                                        << ticked(kMillion, kMillionTickEvery) << Bytes{} << 900;
        // An entry whose key holds a NUL after its 12 digits is sent as those
        // 12. 34 / 60 for this row and the small ones below.
        QTest::newRow("NUL bytes in keys, values and section names")
            << FileMaker(nulBytes) << wake << 0 << Bytes{} << Bytes{macOf(0), macOf(1)} << Bytes{}
            << 100;
        // 100,000 entries. 60 / 152.
        QTest::newRow("CR-only line ends") << FileMaker(crOnly) << wake << 0 << Bytes{}
                                           << ticked(kCrOnly, 25000) << Bytes{} << 220;
        QTest::newRow("invalid UTF-8") << FileMaker(invalidUtf8) << wake << 0 << Bytes{}
                                       << Bytes{macOf(0), macOf(1)} << Bytes{} << 100;
        QTest::newRow("Big5") << FileMaker(big5) << wake << 0 << Bytes{}
                              << Bytes{macOf(0), macOf(2)} << Bytes{} << 100;
        QTest::newRow("100,000-character host, cut") << FileMaker(longHost) << Bytes{"/EXIT"} << 0
                                                     << Bytes{} << Bytes{} << Bytes{"Host"} << 100;
    }

    void hostileFiles() { runRow(); }

    void hostileArguments_data()
    {
        addColumns();
        const Bytes threeTicked{macOf(0), macOf(2)};

        // Linux refuses to start a program with any one argument of 128 KiB
        // or more, its NUL included (MAX_ARG_STRLEN; posix_spawn fails with
        // E2BIG), so no single argument of 1 MB can reach the program. All
        // arguments together may take a quarter of the stack limit (2 MB
        // under the usual 8 MB). Peaks: 36 / 64 and 38 / 75 for these two,
        // Qt's own for the rest.
        constexpr qsizetype kLongest = 128 * 1024 - 1;
        Bytes oneMb{"AABBCCDDEEFF"};
        for (const QByteArray& pattern :
             Bytes{"0123456789AA", "A0B1C2D3E4F5", "/EXIT", "/WAKEUP"}) {
            // Cut to its first bytes, each would be a MAC text or a switch.
            oneMb << pattern.repeated(kLongest / pattern.size() + 1).left(kLongest);
            oneMb << pattern.toLower().repeated(kLongest / pattern.size() + 1).left(kLongest);
        }
        oneMb << "0123456789AA"
              << "/EXIT";
        QTest::newRow("1 MB in eight arguments of 128 KiB - 1")
            << FileMaker(loopbackThreeEntries) << oneMb << 0 << Bytes{}
            << Bytes{"AABBCCDDEEFF", "0123456789AA"} << Bytes{} << 110;

        Bytes many;
        for (int i = 0; i < 34000; ++i)
            many << (i % 2 ? QByteArray("0123456789AA0123456789AA012345/") : QByteArray(31, '/'));
        many.insert(17000, "0123456789AA");
        many << "AABBCCDDEEFF"
             << "/EXIT";
        QTest::newRow("1 MB in 34,000 arguments")
            << FileMaker(loopbackThreeEntries) << many << 0 << Bytes{}
            << Bytes{"0123456789AA", "AABBCCDDEEFF"} << Bytes{} << 110;

        Bytes alone;
        QByteArray all;
        for (int c = 1; c < 0x20; ++c) {
            alone << QByteArray(1, char(c));
            all += char(c);
        }
        alone << "\x7F"
              << "0123456789AA"
              << "/EXIT";
        all += '\x7F';
        QTest::newRow("each control character alone")
            << FileMaker(loopbackThreeEntries) << alone << 0 << Bytes{} << Bytes{"0123456789AA"}
            << Bytes{} << 100;
        // No argument here is /EXIT, /WAKEUP or a MAC text: nothing is sent,
        // and the run ends as any headless run without /EXIT.
        const Bytes inside{all,
                           "0123456789AA\t",
                           "\0010123456789AA",
                           "012345\0336789AA",
                           "0123456789AA\x7F",
                           "/EXIT\x7F",
                           "\t/EXIT",
                           "/WAKEUP\r",
                           "/wakeup\n"};
        QTest::newRow("control characters in MAC texts and switches")
            << FileMaker(loopbackThreeEntries) << inside << 0 << Bytes{kNoDisplay} << Bytes{}
            << Bytes{} << 100;
        QTest::newRow("invalid UTF-8 and Big5")
            << FileMaker(loopbackThreeEntries)
            << Bytes{"\xff\xfe\xfd", "\xa4\xa4\xa4\xe5", "01234567\xa4\xa4", "/EXIT"} << 0
            << Bytes{} << Bytes{} << Bytes{} << 100;
        QTest::newRow("empty arguments")
            << FileMaker(loopbackThreeEntries) << Bytes{"", "", "0123456789AA", "", "/EXIT"} << 0
            << Bytes{} << Bytes{"0123456789AA"} << Bytes{} << 100;
        QTest::newRow("two thousand switches")
            << FileMaker(loopbackThreeEntries)
            << Bytes(1000, "/EXIT") + Bytes{"/WAKEUP"} + Bytes(1000, "/exit") << 0 << Bytes{}
            << threeTicked << Bytes{} << 100;
        // The host is read as its first 2047 bytes: no address, no name.
        QTest::newRow("100,000-character host, /WAKEUP")
            << FileMaker(longHost) << Bytes{"/WAKEUP", "0123456789AA", "/EXIT"} << 1
            << Bytes{"Arvale: Host Lookup Canceled."} << Bytes{} << Bytes{} << 100;
    }

    void hostileArguments() { runRow(); }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestHostile)
#include "tst_hostile.moc"
