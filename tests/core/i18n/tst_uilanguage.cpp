// Which language the program speaks: Traditional Chinese for any Chinese, for
// no language and for C/POSIX, English for any other; on Linux from the
// message variables as the C library reads them, on Windows from the user's
// display language (which Wine takes from the Unix locale).
#include "core/i18n/Translation.h"
#include "core/i18n/UiLanguage.h"

#include <QCoreApplication>
#include <QTest>

Q_DECLARE_METATYPE(UiLanguage)

namespace {

const UiLanguage kChinese = UiLanguage::TraditionalChinese;
const UiLanguage kEnglish = UiLanguage::English;

} // namespace

class TestUiLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void variables_data()
    {
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<UiLanguage>("expected");

        QTest::newRow("nothing set")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray() << kChinese;
        QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray() << QByteArray("C")
                                << kChinese;
        QTest::newRow("LANG=C.UTF-8")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << kChinese;
        QTest::newRow("LANG=POSIX")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("POSIX") << kChinese;
        QTest::newRow("LANG=zh_TW.UTF-8") << QByteArray() << QByteArray() << QByteArray()
                                          << QByteArray("zh_TW.UTF-8") << kChinese;
        QTest::newRow("LANG=zh_CN.GB2312") << QByteArray() << QByteArray() << QByteArray()
                                           << QByteArray("zh_CN.GB2312") << kChinese;
        QTest::newRow("LANG=zh_HK.Big5-HKSCS") << QByteArray() << QByteArray() << QByteArray()
                                               << QByteArray("zh_HK.Big5-HKSCS") << kChinese;
        QTest::newRow("LANG=en_US.UTF-8") << QByteArray() << QByteArray() << QByteArray()
                                          << QByteArray("en_US.UTF-8") << kEnglish;
        QTest::newRow("LANG=de_DE@euro")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("de_DE@euro") << kEnglish;
        QTest::newRow("LANG=ja_JP.UTF-8") << QByteArray() << QByteArray() << QByteArray()
                                          << QByteArray("ja_JP.UTF-8") << kEnglish;
        // "C" spelled otherwise is some other name, not the plain locale.
        QTest::newRow("LANG=c") << QByteArray() << QByteArray() << QByteArray() << QByteArray("c")
                                << kEnglish;
        QTest::newRow("LC_MESSAGES before LANG")
            << QByteArray() << QByteArray() << QByteArray("en_GB.UTF-8")
            << QByteArray("zh_TW.UTF-8") << kEnglish;
        QTest::newRow("LC_ALL before LC_MESSAGES")
            << QByteArray() << QByteArray("zh_TW.UTF-8") << QByteArray("en_GB.UTF-8")
            << QByteArray("en_GB.UTF-8") << kChinese;
        QTest::newRow("LC_ALL=C before LANG") << QByteArray() << QByteArray("C") << QByteArray()
                                              << QByteArray("en_US.UTF-8") << kChinese;
        QTest::newRow("empty LC_ALL is unset") << QByteArray() << QByteArray("") << QByteArray()
                                               << QByteArray("en_US.UTF-8") << kEnglish;
        QTest::newRow("LANGUAGE before the locale")
            << QByteArray("en_US:zh_TW") << QByteArray() << QByteArray()
            << QByteArray("zh_TW.UTF-8") << kEnglish;
        QTest::newRow("LANGUAGE's first entry counts")
            << QByteArray("zh_TW:en") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
            << kChinese;
        QTest::newRow("LANGUAGE's empty entries skipped")
            << QByteArray("::fr:zh_TW") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8")
            << kEnglish;
        QTest::newRow("empty LANGUAGE is unset") << QByteArray("") << QByteArray() << QByteArray()
                                                 << QByteArray("en_US.UTF-8") << kEnglish;
        // As in the C library, LANGUAGE has no say under the C locale.
        QTest::newRow("LANGUAGE under LANG=C")
            << QByteArray("en_US") << QByteArray() << QByteArray() << QByteArray("C") << kChinese;
        QTest::newRow("LANGUAGE without any locale")
            << QByteArray("en_US") << QByteArray() << QByteArray() << QByteArray() << kChinese;
    }

    void variables()
    {
        QFETCH(QByteArray, language);
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(UiLanguage, expected);
        QCOMPARE(uiLanguageOfVariables(language, lcAll, lcMessages, lang), expected);
    }

    // The process's own environment, as the program reads it: on Windows
    // under Wine the display language follows the Unix locale of the run.
    void userLanguage()
    {
#ifdef Q_OS_WIN
        // Wine gives C and POSIX the display language en-US.
        QCOMPARE(userUiLanguage(), qgetenv("LANG").startsWith("zh") ? kChinese : kEnglish);
#else
        const QByteArray saved[] = {qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"),
                                    qgetenv("LANG")};
        qputenv("LANGUAGE", "");
        qputenv("LC_ALL", "");
        qputenv("LC_MESSAGES", "fr_FR.UTF-8");
        qputenv("LANG", "zh_TW.UTF-8");
        const UiLanguage french = userUiLanguage();
        qputenv("LC_MESSAGES", "");
        const UiLanguage chinese = userUiLanguage();
        qputenv("LANGUAGE", saved[0]);
        qputenv("LC_ALL", saved[1]);
        qputenv("LC_MESSAGES", saved[2]);
        qputenv("LANG", saved[3]);
        QCOMPARE(french, kEnglish);
        QCOMPARE(chinese, kChinese);
#endif
    }

    // Both translations are built in, and each speaks its own language.
    void builtInTranslations()
    {
        QVERIFY(installTranslation(kChinese));
        QCOMPARE(QCoreApplication::translate("MainWindow", "Add"), QStringLiteral("新增清單"));
        QCOMPARE(QCoreApplication::translate("MessageBoxes", "&Yes"), QStringLiteral("&Yes"));
        QVERIFY(installTranslation(kEnglish));
        // The Chinese one is gone, not behind the English one.
        QCOMPARE(QCoreApplication::translate("MainWindow", "Add"), QStringLiteral("Add"));
        QCOMPARE(
            QCoreApplication::translate("MainWindow", "Wake %n ticked computer(s)?", nullptr, 1),
            QStringLiteral("Wake 1 ticked computer?"));
        QCOMPARE(
            QCoreApplication::translate("MainWindow", "Wake %n ticked computer(s)?", nullptr, 3),
            QStringLiteral("Wake 3 ticked computers?"));
    }
};

QTEST_GUILESS_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
