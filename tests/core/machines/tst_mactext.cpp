/*
 * Follows the text of a MAC address from its first check to the bytes of a wake packet. Data
 * tables feed checkMacText, which classifies a text, macArgumentText, which reduces separated
 * spellings to twelve digits, and macBytesOf, whose bytes go on to buildMagicPacket. The refusal
 * tests take the other way out of macBytesOf: a std::invalid_argument whose message quotes the
 * text with its control bytes escaped.
 */
#include "core/machines/MacText.h"
#include "core/wake/MagicPacket.h"

#include <QTest>
#include <stdexcept>

// Qt Test pairs a slot with the _data slot of the same name, so the two must be renamed together
// or QFETCH finds no columns.
class TestMacText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checkMacText_data();
    void checkMacText();
    void everyByteValue();
    void macArgument_data();
    void macArgument();
    void packet_data();
    void packet();
    void refusal_data();
    void refusal();
    void refusalOfLongBinaryText();
};

void TestMacText::checkMacText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<MacTextCheck>("result");

    QTest::newRow("upper") << QByteArrayLiteral("0123456789AA") << MacTextCheck::Valid;
    QTest::newRow("lower") << QByteArrayLiteral("0123456789aa") << MacTextCheck::Valid;
    QTest::newRow("all letters") << QByteArrayLiteral("abcdefABCDEF") << MacTextCheck::Valid;
    QTest::newRow("11 bytes") << QByteArrayLiteral("0123456789A") << MacTextCheck::WrongLength;
    QTest::newRow("13 bytes") << QByteArrayLiteral("0123456789AAB") << MacTextCheck::WrongLength;
    QTest::newRow("empty") << QByteArray() << MacTextCheck::WrongLength;
    // Both faults are present here; the length is judged before the digits, so the result is
    // WrongLength.
    QTest::newRow("13 non-hex bytes: length first")
        << QByteArrayLiteral("GGGGGGGGGGGGG") << MacTextCheck::WrongLength;
    QTest::newRow("G") << QByteArrayLiteral("0123456789AG") << MacTextCheck::NotHexDigits;
    QTest::newRow("G first") << QByteArrayLiteral("G123456789AA") << MacTextCheck::NotHexDigits;
    QTest::newRow("blank") << QByteArrayLiteral("012345 789AA") << MacTextCheck::NotHexDigits;
    QTest::newRow("colon") << QByteArrayLiteral("01:23456789A") << MacTextCheck::NotHexDigits;
    // The explicit 12 keeps the bytes after the NUL; without it the array would end at five. The
    // literal is split because an octal escape takes up to three digits: "\067" would be the
    // single character '7'.
    QTest::newRow("NUL byte") << QByteArray("01234\0"
                                            "6789AA",
                                            12)
                              << MacTextCheck::NotHexDigits;
    // Where char is signed, this byte and 0xFF are negative, which a range test or table lookup on
    // plain char must cope with.
    QTest::newRow("byte 0x80") << QByteArrayLiteral("0123456789A\x80")
                               << MacTextCheck::NotHexDigits;
    // Split because a hex escape has no length limit and would swallow the digits that follow.
    QTest::newRow("byte 0xFF") << QByteArrayLiteral("\xFF"
                                                    "123456789AA")
                               << MacTextCheck::NotHexDigits;
    // Big5 for a common character: two bytes, so 10 digits make 12 bytes.
    QTest::newRow("Big5 character")
        << QByteArrayLiteral("0123456789\xA4\xA4") << MacTextCheck::NotHexDigits;
    // Twelve characters but 11 + 2 = 13 bytes: the length is counted in bytes.
    QTest::newRow("Big5 character, 13 bytes")
        << QByteArrayLiteral("0123456789A\xA4\xA4") << MacTextCheck::WrongLength;
    // Nine digits and one three-byte character make 12 bytes, so the length passes and the digit
    // check has to refuse it.
    QTest::newRow("UTF-8 fullwidth A")
        << QByteArrayLiteral("012345678\xEF\xBC\xA1") << MacTextCheck::NotHexDigits;
    // Separators are not understood at this level: these are 17 bytes. macArgumentText is what
    // accepts this form.
    QTest::newRow("hyphens") << QByteArrayLiteral("01-23-45-67-89-AA") << MacTextCheck::WrongLength;
}

void TestMacText::checkMacText()
{
    QFETCH(QByteArray, text);
    QFETCH(MacTextCheck, result);
    // The leading :: is needed, as the slot of the same name hides the free function.
    QCOMPARE(::checkMacText(text), result);
}

// The digit ranges' neighbours ('/', ':', '@', 'G', '`', 'g') are where an
// off-by-one would hide.
void TestMacText::everyByteValue()
{
    const QByteArray digits = QByteArrayLiteral("0123456789ABCDEFabcdef");
    // An int, because an 8-bit counter could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const QByteArray text = QByteArrayLiteral("00000000000") + c;
        QCOMPARE(text.size(), 12);
        const MacTextCheck expected =
            digits.contains(c) ? MacTextCheck::Valid : MacTextCheck::NotHexDigits;
        // The message gives the byte's number, since the loop has no row name to show which value
        // failed.
        QVERIFY2(::checkMacText(text) == expected, qPrintable(QString::number(b)));
        // macBytesOf must accept and refuse the same bytes as the check. The digit before the
        // tested one is 0, so the last byte equals the digit's value: 'b' gives 0x0B.
        if (expected == MacTextCheck::Valid)
            QCOMPARE(macBytesOf(text)[5],
                     static_cast<std::uint8_t>(QByteArray(1, c).toInt(nullptr, 16)));
        else
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, macBytesOf(text));
    }
}

// The forms a command line takes, each as the 12 digits of its packet.
void TestMacText::macArgument_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("digits"); // empty: no MAC argument

    // The digits come back in upper case: "aA" becomes "AA".
    QTest::newRow("12 digits") << QByteArray("0123456789aA") << QByteArray("0123456789AA");
    QTest::newRow("colons") << QByteArray("01:23:45:67:89:aa") << QByteArray("0123456789AA");
    QTest::newRow("hyphens") << QByteArray("01-23-45-67-89-AA") << QByteArray("0123456789AA");
    QTest::newRow("dotted") << QByteArray("0123.4567.89aa") << QByteArray("0123456789AA");
    QTest::newRow("two separators") << QByteArray("01:23-45:67:89:AA") << QByteArray();
    QTest::newRow("dots between pairs") << QByteArray("01.23.45.67.89.AA") << QByteArray();
    QTest::newRow("hyphens between fours") << QByteArray("0123-4567-89AA") << QByteArray();
    // Still 17 bytes with five colons, but they sit at indexes 3, 6, 9, 12 and 15 instead of 2, 5,
    // 8, 11 and 14. Counting them is not enough; their places matter.
    QTest::newRow("a separator moved") << QByteArray("012:34:56:78:9A:A") << QByteArray();
    QTest::newRow("a digit for a separator") << QByteArray("01:23:45:67:89:AAB") << QByteArray();
    QTest::newRow("no hex digit") << QByteArray("01:23:45:67:89:AG") << QByteArray();
    // 14 bytes, as long as the valid dotted form, so the length alone does not refuse it.
    QTest::newRow("separator doubled") << QByteArray("0123..4567.89A") << QByteArray();
    QTest::newRow("13 digits") << QByteArray("0123456789AAB") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestMacText::macArgument()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, digits);
    const std::optional<QByteArray> got = macArgumentText(text);
    QCOMPARE(got.value_or(QByteArray()), digits);
    // value_or gives an empty array both for no value and for an empty value; this line tells the
    // two apart.
    QCOMPARE(got.has_value(), !digits.isEmpty());
}

void TestMacText::packet_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("mac");

    const QByteArray mac = QByteArrayLiteral("\x01\x23\x45\x67\x89\xAA");
    QTest::newRow("upper") << QByteArrayLiteral("0123456789AA") << mac;
    QTest::newRow("lower") << QByteArrayLiteral("0123456789aa") << mac;
    // macBytesOf reads the first 12 bytes and ignores what follows, so an entry can be passed
    // whole, without cutting it at '='.
    QTest::newRow("whole entry") << QByteArrayLiteral("0123456789AA=Lab") << mac;
    QTest::newRow("entry, name with =") << QByteArrayLiteral("0123456789aa=a=b") << mac;
    QTest::newRow("trailing digits ignored") << QByteArrayLiteral("0123456789AAFF") << mac;
    QTest::newRow("all zero") << QByteArrayLiteral("000000000000") << QByteArray(6, '\0');
    QTest::newRow("all ones") << QByteArrayLiteral("ffffffffffff") << QByteArray(6, '\xFF');
    // Swapped nibbles would turn F0 0F into 0F F0, so the order within a byte shows.
    QTest::newRow("high nibble first")
        << QByteArrayLiteral("F00FA55A1001") << QByteArrayLiteral("\xF0\x0F\xA5\x5A\x10\x01");
}

void TestMacText::packet()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, mac);

    const MacBytes bytes = macBytesOf(text);
    // The size is given because the address may hold zero bytes, at which a C string would end.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), 6), mac);

    const QByteArray packet = buildMagicPacket(bytes);
    QCOMPARE(packet.size(), kMagicPacketSize);
    // The literal pins the constant itself: a wrong kMagicPacketSize used by the builder too would
    // pass the line above.
    QCOMPARE(packet.size(), 102);
    QCOMPARE(packet.left(6), QByteArray(6, '\xFF'));
    // Offsets 6, 12, ... 96 are 16 copies of the address: 6 + 16 * 6 = 102 bytes.
    for (int offset = 6; offset < 102; offset += 6)
        QCOMPARE(packet.mid(offset, 6), mac);
}

void TestMacText::refusal_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("ZZ key") << QByteArrayLiteral("ZZ0123456789=Lab")
                            << QByteArrayLiteral("Invalid MAC address \"ZZ0123456789=Lab\"");
    // Only eleven digits, so '=' falls on the twelfth byte and is refused as a digit.
    QTest::newRow("equals within 12")
        << QByteArrayLiteral("0123456789A=Lab")
        << QByteArrayLiteral("Invalid MAC address \"0123456789A=Lab\"");
    // macBytesOf takes no separators; such text has to go through macArgumentText first.
    QTest::newRow("colons") << QByteArrayLiteral("01:23:45:67:89:AA")
                            << QByteArrayLiteral("Invalid MAC address \"01:23:45:67:89:AA\"");
    QTest::newRow("short") << QByteArrayLiteral("0123")
                           << QByteArrayLiteral("Invalid MAC address \"0123\"");
    QTest::newRow("empty") << QByteArray() << QByteArrayLiteral("Invalid MAC address \"\"");
    // The length of 10 keeps the NUL and the G after it. The doubled backslashes expect the escape
    // spelled out as four characters, such as \x09.
    QTest::newRow("control bytes escaped")
        << QByteArray("AB\tCD\nEF\0G", 10)
        << QByteArrayLiteral("Invalid MAC address \"AB\\x09CD\\x0aEF\\x00G\"");
    // A C1 control drives a terminal as ESC does: escaped as a report line
    // escapes it, not passed through. U+009D as the system's encoding holds
    // it: C2 9D in UTF-8, 9D in code page 1252; Big5 has no such character.
    const QString c1(QChar(0x9D));
    const QByteArray c1Bytes = c1.toLocal8Bit();
    // The row exists only where the encoding gives the character back; a substitute would not
    // match the message. In UTF-8 its two bytes are expected as one \x9d, the escape of the
    // character and not of each byte.
    if (QString::fromLocal8Bit(c1Bytes) == c1)
        QTest::newRow("C1 control escaped")
            << QByteArray("AB" + c1Bytes + "CD")
            << QByteArrayLiteral("Invalid MAC address \"AB\\x9dCD\"");
}

void TestMacText::refusal()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, message);
    try {
        macBytesOf(text);
        QFAIL("no exception");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QByteArray(e.what()), message);
    }
}

void TestMacText::refusalOfLongBinaryText()
{
    // One MiB cycling through the values 0 to 31, so every byte needs an escape and the message
    // must be cut to stay short.
    QByteArray text(1 << 20, '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i % 32);
    try {
        macBytesOf(text);
        QFAIL("no exception");
    } catch (const std::invalid_argument& e) {
        // what() is a C string, which a raw NUL would end early; the text begins with one, so the
        // prefix below also proves it was escaped.
        const QByteArray what(e.what());
        QVERIFY(what.startsWith("Invalid MAC address \"\\x00\\x01"));
        QVERIFY(what.endsWith("...\""));
        QVERIFY2(what.size() < 200, what.constData());
        // The cast keeps bytes from 0x80 up from counting as negative and failing the comparison.
        for (char c : what)
            QVERIFY(static_cast<unsigned char>(c) >= 0x20);
    }
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestMacText)
#include "tst_mactext.moc"
