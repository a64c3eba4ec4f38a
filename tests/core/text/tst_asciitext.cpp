/*
 * Checks two byte-level text functions by table, one that upper-cases a-z and one that strips
 * spaces and tabs from both ends. Qt Test runs a slot once for each row of the _data slot that
 * shares its name, and the slot fetches the columns by name. Many rows pin down bytes that must
 * come back unchanged.
 */
#include "core/text/AsciiText.h"

#include <QTest>

class TestAsciiText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void upperAscii_data();
    void upperAscii();
    void trimmedBlanks_data();
    void trimmedBlanks();
};

void TestAsciiText::upperAscii_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("upper");

    QTest::newRow("letters") << QByteArrayLiteral("azAZ09") << QByteArrayLiteral("AZAZ09");
    QTest::newRow("switch") << QByteArrayLiteral("/wakeup") << QByteArrayLiteral("/WAKEUP");
    // The bytes just outside the letter ranges: 0x60 and 0x7B around a-z, 0x40 and 0x5B around
    // A-Z. A range test that is off by one would change one of them.
    QTest::newRow("neighbours of a-z") << QByteArrayLiteral("`{@[") << QByteArrayLiteral("`{@[");
    // Upper-casing by Latin-1 rules would turn 0xE0 into 0xC0.
    QTest::newRow("Latin-1 letters unchanged")
        << QByteArrayLiteral("\xE0\xE9\xFF") << QByteArrayLiteral("\xE0\xE9\xFF");
    QTest::newRow("UTF-8 unchanged")
        << QByteArrayLiteral("\xC3\xA9") << QByteArrayLiteral("\xC3\xA9");
    // No double-byte awareness: a Big5 trailing byte in a-z changes too.
    QTest::newRow("Big5 trailing byte")
        << QByteArrayLiteral("\xA4\x61") << QByteArrayLiteral("\xA4\x41");
    // The length of 3 is needed, as a C string would end at the NUL and lose the b.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QByteArray("A\0B", 3);
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestAsciiText::upperAscii()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, upper);
    // The leading :: is needed because inside the class the plain name finds the slot, which takes
    // no argument.
    QCOMPARE(::upperAscii(text), upper);
}

void TestAsciiText::trimmedBlanks_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("trimmed");

    QTest::newRow("spaces and tabs") << QByteArrayLiteral(" \t a b\t ") << QByteArrayLiteral("a b");
    // Line ends and other white space are no blanks of a line.
    QTest::newRow("line end kept") << QByteArrayLiteral("a\r\n") << QByteArrayLiteral("a\r\n");
    QTest::newRow("vertical tab kept") << QByteArrayLiteral("\va\v") << QByteArrayLiteral("\va\v");
    QTest::newRow("no-break space kept") << QByteArrayLiteral("\xC2\xA0"
                                                              "a")
                                         << QByteArrayLiteral("\xC2\xA0"
                                                              "a");
    // A null and an empty QByteArray compare equal, so this row accepts either.
    QTest::newRow("only blanks") << QByteArrayLiteral(" \t ") << QByteArray();
}

void TestAsciiText::trimmedBlanks()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, trimmed);
    QCOMPARE(::trimmedBlanks(text).toByteArray(), trimmed);
}

QTEST_APPLESS_MAIN(TestAsciiText)
#include "tst_asciitext.moc"
