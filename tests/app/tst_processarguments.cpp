#include "app/ProcessArguments.h"

#include <QTest>

class TestProcessArguments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cut_data();
    void cut();
};

void TestProcessArguments::cut_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<QByteArrayList>("arguments"); // the program name first

    const auto row = [](const char* name, const QByteArray& line, const QByteArrayList& arguments) {
        QTest::newRow(name) << line << arguments;
    };

    row("program only", "Arvale.exe", {"Arvale.exe"});
    row("empty text", "", {""});
    row("quoted program path", "\"C:\\Program Files\\Arvale.exe\" /EXIT",
        {"C:\\Program Files\\Arvale.exe", "/EXIT"});
    row("backslash is no escape", "a \"x\\\" y", {"a", "x\\", "y"});
    row("quote group inside", "a 01\"2345\"6789AA", {"a", "0123456789AA"});
    row("several groups", "a 01\"23\"45\"67 89\"AA", {"a", "01234567 89AA"});
    row("lone pair between arguments", "a 0123456789AA \"\" /EXIT", {"a", "0123456789AA", "/EXIT"});
    row("pairs in a row", "a \"\"\"\" \"\" b", {"a", "b"});
    row("pair before an argument", "a \"\"b", {"a", "b"});
    row("pair inside an argument", "a x\"\"y", {"a", "xy"});
    row("quoted blank", "a \"0123456 789AA\"", {"a", "0123456 789AA"});
    row("quoted lone blank", "a \" \" b", {"a", " ", "b"});
    row("tabs", "a\t0123456789AA\t/WAKEUP", {"a", "0123456789AA", "/WAKEUP"});
    row("control characters separate", "a\x01x\x1Fy\x0Dz", {"a", "x", "y", "z"});
    row("DEL does not separate", "a x\x7Fy", {"a", "x\x7Fy"});
    row("blanks around", "  \t a   b \t ", {"a", "b"});
    row("lone quote at the end", "a b \"", {"a", "b"});
    row("lone quote ends the list", "a \" b", {"a", " b"});
    row("quote closing the text", "a b\"", {"a", "b"});
    row("group left open", "a \"0123 456", {"a", "0123 456"});
    row("NUL ends the text", QByteArray("a b\0c d", 7), {"a", "b"});
    // Big5: trailing bytes 0x40-0x7E and 0xA1-0xFE, 0x5C among them.
    row("Big5", "a \xB3\x5C\xA4\x40 \"\xA6\x57 \xBA\xD9\"",
        {"a", "\xB3\x5C\xA4\x40", "\xA6\x57 \xBA\xD9"});
    row("UTF-8", "a \xE5\x90\x8D\xE7\xA8\xB1 \"\xE6\xA9\x9F \xE5\x99\xA8\"",
        {"a", "\xE5\x90\x8D\xE7\xA8\xB1", "\xE6\xA9\x9F \xE5\x99\xA8"});
    row("bytes above 0x80 are no separators", "a \xA0\xFF\x80", {"a", "\xA0\xFF\x80"});
}

void TestProcessArguments::cut()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(QByteArrayList, arguments);
    QCOMPARE(cutCommandLine(commandLine), arguments);
}

QTEST_APPLESS_MAIN(TestProcessArguments)
#include "tst_processarguments.moc"
