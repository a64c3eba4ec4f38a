// The one line splitter of the settings file and the list files.
#include "core/text/LineReader.h"

#include <QTest>

// Makes the type known to Qt's meta-object system, as the table below has a column of lists of it.
Q_DECLARE_METATYPE(LineEnd)

class TestLineReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("from");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QList<LineEnd>>("ends");

        using E = LineEnd;
        // The last line has no end of its own and is still returned, with None.
        QTest::newRow("each end") << QByteArray("a\nb\r\nc\rd") << qsizetype(0)
                                  << QByteArrayList{"a", "b", "c", "d"}
                                  << QList<E>{E::Lf, E::CrLf, E::Cr, E::None};
        // A CR before a CR LF ends a line of its own.
        QTest::newRow("CR, then CR LF")
            << QByteArray("a\r\r\nb\n") << qsizetype(0) << QByteArrayList{"a", "", "b"}
            << QList<E>{E::Cr, E::CrLf, E::Lf};
        // Only a CR directly before an LF pairs with it. Here the CR at index 2 is followed by b,
        // so it ends an empty second line.
        QTest::newRow("LF CR is two ends")
            << QByteArray("a\n\rb") << qsizetype(0) << QByteArrayList{"a", "", "b"}
            << QList<E>{E::Lf, E::Cr, E::None};
        // The length is given because the text holds a NUL: a, NUL, b, LF and c are 5 bytes.
        QTest::newRow("NUL is an ordinary byte")
            << QByteArray("a\0b\nc", 5) << qsizetype(0)
            << QByteArrayList{QByteArray("a\0b", 3), "c"} << QList<E>{E::Lf, E::None};
        // The skipped line and its CR LF take bytes 0 to 5, so reading starts at 6.
        QTest::newRow("from a line's start")
            << QByteArray("skip\r\nx\ny") << qsizetype(6) << QByteArrayList{"x", "y"}
            << QList<E>{E::Lf, E::None};
        // An empty text has no lines at all, rather than one empty line.
        QTest::newRow("empty") << QByteArray() << qsizetype(0) << QByteArrayList{} << QList<E>{};
    }

    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, from);
        QFETCH(QByteArrayList, lines);
        QFETCH(QList<LineEnd>, ends);

        // Two readers walk the same text in step, one through each form of next(), so a difference
        // between the forms shows at the line where it arises.
        LineReader views(text, from);
        LineReader reader(text, from);
        QByteArrayList read;
        QList<LineEnd> readEnds;
        for (QByteArrayView line; views.next(line);) {
            read.append(line.toByteArray());
            QVERIFY(!reader.atEnd());
            // This form gives a place in the text instead of the bytes. The start counts from the
            // beginning of the text, not from the start position: in the row that begins at 6, the
            // first line has start 6.
            const LineReader::Line next = reader.next();
            QCOMPARE(text.sliced(next.start, next.length), read.last());
            readEnds.append(next.end);
            QCOMPARE(reader.position(), views.position());
            // The number counts the lines read so far, so the first is 1 even when reading starts
            // in the middle of the text.
            QCOMPARE(views.number(), int(read.size()));
        }
        QVERIFY(reader.atEnd());
        QCOMPARE(read, lines);
        QCOMPARE(readEnds, ends);
        // The ends count as read too, so the position finishes at the text's size whether or not
        // the last line had one.
        QCOMPARE(views.position(), text.size());
    }

    void lineEndSize_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("CR LF") << QByteArray("a\r\n") << qsizetype(1) << qsizetype(2);
        QTest::newRow("LF") << QByteArray("a\n") << qsizetype(1) << qsizetype(1);
        // The CR is the last byte, so there is no next byte to look at for an LF.
        QTest::newRow("lone CR at the end") << QByteArray("a\r") << qsizetype(1) << qsizetype(1);
        QTest::newRow("LF CR") << QByteArray("\n\r") << qsizetype(0) << qsizetype(1);
        QTest::newRow("no end") << QByteArray("ab") << qsizetype(1) << qsizetype(0);
        // Here the index equals the text's size, which is allowed and gives 0.
        QTest::newRow("past the end") << QByteArray("a") << qsizetype(1) << qsizetype(0);
    }

    void lineEndSize()
    {
        QFETCH(QByteArray, text);
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, size);
        QCOMPARE(LineReader::lineEndSize(text, at), size);
    }
};

QTEST_APPLESS_MAIN(TestLineReader)
#include "tst_linereader.moc"
