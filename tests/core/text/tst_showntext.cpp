// Texts from outside as the program prints them: which characters are
// escaped, and that every other byte stays as it was, whatever the encoding
// makes of it.
#include "core/text/ShownText.h"

#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class TestShownText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytes_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("printed");
        QTest::newRow("plain") << QByteArray("Office PC 2") << QByteArray("Office PC 2");
        QTest::newRow("title and clear")
            << QByteArray("\x1b]0;owned\x07\x1b[2J") << QByteArray("\\x1b]0;owned\\x07\\x1b[2J");
        QTest::newRow("NUL, tab, line ends, DEL")
            << QByteArray("a\0b\tc\r\nd\x7f", 9) << QByteArray("a\\x00b\\x09c\\x0d\\x0ad\\x7f");
        QTest::newRow("a backslash is no escape") << QByteArray("C:\\x41") << QByteArray("C:\\x41");
#ifdef Q_OS_WIN
        // The ANSI code pages of the suite's Wine. 1252 leaves 0x9D unassigned
        // and maps it to the control U+009D; 0x9B is a printable quotation
        // mark there. In Big5 (950) a trail byte may be '@' or '\\', and a
        // lead byte before a control is no character.
        if (GetACP() == 1252) {
            QTest::newRow("an unassigned byte of the code page") << QByteArray("a\x9D"
                                                                               "b\x9B")
                                                                 << QByteArray("a\\x9db\x9B");
        } else if (GetACP() == 950) {
            QTest::newRow("Big5") << QByteArray("\xA4@\xB3\\\xA4\x1b[2J")
                                  << QByteArray("\xA4@\xB3\\\xA4\\x1b[2J");
        }
#else
        // C1 controls as UTF-8 holds them; a lone 0x9B is no character.
        QTest::newRow("C1 controls") << QByteArray("a\xC2\x9B"
                                                   "2J\xC2\x9D"
                                                   "0;x\xC2\x9C")
                                     << QByteArray("a\\x9b2J\\x9d0;x\\x9c");
        QTest::newRow("what UTF-8 cannot read stays")
            << QByteArray("\x9B\xB9\xEA\xC5\xE7\xC2") << QByteArray("\x9B\xB9\xEA\xC5\xE7\xC2");
        // The last byte of U+00C2 is no control, nor is U+0100 or U+2019.
        QTest::newRow("characters near C1") << QByteArray("\xC3\x82\xC2\xA0\xC4\x80\xE2\x80\x99")
                                            << QByteArray("\xC3\x82\xC2\xA0\xC4\x80\xE2\x80\x99");
#endif
    }

    void bytes()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, printed);
        QCOMPARE(escapedControls(text), printed);
    }

    void characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("controls of both sets") << QStringLiteral("a\u001b[2J\u0085\u009b\u009fz")
                                               << QStringLiteral("a\\x1b[2J\\x85\\x9b\\x9fz");
        QTest::newRow("others stay") << QStringLiteral("\u00a0\u00ff\u2028\u6e2c")
                                     << QStringLiteral("\u00a0\u00ff\u2028\u6e2c");
        QTest::newRow("cut after 40")
            << QString(50, u'x') << QString(40, u'x') + QStringLiteral("...");
        QTest::newRow("escaped after the cut") << QString(39, u'x') + QStringLiteral("\u001b\u001b")
                                               << QString(39, u'x') + QStringLiteral("\\x1b...");
        QTest::newRow("no half of a surrogate pair")
            << QString(39, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80")
            << QString(39, u'x') + QStringLiteral("...");
    }

    void characters()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(shownText(text), shown);
        if (text.size() <= 40)
            QCOMPARE(escapedControls(text), shown);
    }
};

QTEST_GUILESS_MAIN(TestShownText)
#include "tst_showntext.moc"
