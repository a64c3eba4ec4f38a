// "--help" and "--version" as the only argument: the text on standard output,
// exit 0, and nothing else done (no settings file read or written, no start-up
// at all). With any other argument they are skipped like any unknown text.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using Bytes = QList<QByteArray>;

namespace {

// What the help window says, line by line, as a terminal gets it.
const QByteArray kUsage = "本程式為利用網路傳送 MagicPacket 封包，以達到喚醒電腦\n"
                          "開機之工具程式。\n"
                          "\n"
                          "執行方式：\n"
                          "Arvale.exe {[0123456789AA] [..]} [/WAKEUP] [/EXIT] \n"
                          "\n"
                          "說明： 0123456789AA     可複數個卡號。\n"
                          "       /WAKEUP \t        批次環境檔喚醒。\n"
                          "       /EXIT            執行完後結束程式。\n"
                          "       /HELP            顯示說明檔。\n"
                          "\n"
                          "常用喚醒方式如下：\n"
                          "一、互動方式：  Arvale.exe    \n"
                          "  執行本程式，直接輸入並新增多個網卡卡號，並勾選欲喚醒\n"
                          "  的卡號，按下選取喚醒按鈕，即可喚醒指定卡號的電腦。\n"
                          "\n"
                          "二、設定批次方式： Arvale.exe /WAKEUP\n"
                          "  執行本程式時，加上 /WACKUP 指令參數，以環境檔設定的\n"
                          "  卡號被喚醒。\n"
                          "\n"
                          "三、卡號批次方式：\n"
                          "  執行本程式時，加上多個卡號當作參數，即可喚醒指定卡號\n"
                          "  的電腦。\n";

// Whether a run of the program speaks Chinese where the test sets no language
// of its own: on Windows the display language, which Wine takes from the Unix
// locale of the whole run and a child's variables do not change; elsewhere
// the suite's own locale, C.UTF-8.
bool runsInChinese()
{
#ifdef Q_OS_WIN
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE;
#else
    return true;
#endif
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

} // namespace

class TestHelpVersion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    // Any settings file written outside the executable's folder lands here.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("HOME", QFile::encodeName(m_config.path()));
    }

    void textAlone_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<int>("display");

        // The program speaks the system's code page, as its messages do.
        const QByteArray usage = QString::fromUtf8(kUsage).toLocal8Bit();
        QTest::newRow("--version")
            << QByteArray("--version") << QByteArray("Arvale " ARVALE_VERSION_TEXT "\n")
            << int(ArvaleRun::Display::None);
        // The English text has tests of its own, below.
        if (!runsInChinese())
            return;
        QTest::newRow("--help") << QByteArray("--help") << usage << int(ArvaleRun::Display::None);
        QTest::newRow("--help, a display to open")
            << QByteArray("--help") << usage << int(ArvaleRun::Display::Offscreen);
    }

    void textAlone()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, printed);
        QFETCH(int, display);
        // A folder of its own: the run's output files lie elsewhere.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ArvaleRun arvale(QStringLiteral("Arvale"), folder.path());
        QVERIFY(arvale.isValid());
        const auto result = arvale.run({argument}, ArvaleRun::Display(display));
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        // The usage text unchanged, then the reference of every switch and
        // command (tst_reference holds it against the man page).
        if (argument == "--help") {
            QVERIFY2(result.standardOutput.startsWith(printed + '\n'),
                     result.standardOutput.constData());
            QVERIFY(result.standardOutput.size() > printed.size() + 1);
        } else {
            QCOMPARE(result.standardOutput, printed);
        }
        // No start-up: a headless one would say it ends as with /EXIT.
        QCOMPARE(result.standardError, QByteArray());
        QVERIFY(result.datagrams.isEmpty());
        QCOMPARE(entries(arvale.folder()), QStringList{QStringLiteral("Arvale")});
        QCOMPARE(entries(m_config.path()), QStringList());
    }

    // Chinese, byte for byte as it always was, wherever no other language is
    // asked for; English for any other language.
    void helpInEachLanguage_data()
    {
        QTest::addColumn<Bytes>("environment");
        QTest::addColumn<bool>("chinese");

#ifdef Q_OS_WIN
        // The display language of the run: one in each of the suite's passes.
        QTest::newRow("display language") << Bytes{} << runsInChinese();
#else
        QTest::newRow("zh_TW") << Bytes{"LANG=zh_TW.UTF-8"} << true;
        QTest::newRow("en_US") << Bytes{"LANG=en_US.UTF-8"} << false;
        QTest::newRow("C") << Bytes{"LANG=C"} << true;
        QTest::newRow("C.UTF-8") << Bytes{"LANG=C.UTF-8"} << true;
        QTest::newRow("no language variables") << Bytes{} << true;
        QTest::newRow("de_DE, LANGUAGE zh_TW")
            << Bytes{"LANG=de_DE.UTF-8", "LANGUAGE=zh_TW:de"} << true;
        QTest::newRow("zh_TW, LC_MESSAGES fr_FR")
            << Bytes{"LANG=zh_TW.UTF-8", "LC_MESSAGES=fr_FR.UTF-8"} << false;
#endif
    }

    void helpInEachLanguage()
    {
        QFETCH(Bytes, environment);
        QFETCH(bool, chinese);
        const char* const variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
        QList<QByteArray> saved;
        for (const char* name : variables) {
            saved << qgetenv(name);
            qunsetenv(name);
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        ArvaleRun arvale(QStringLiteral("Arvale"), folder.path());
        QVERIFY(arvale.isValid());
        arvale.setEnvironment(environment);
        const auto result = arvale.run({"--help"});
        for (int i = 0; i < 4; ++i) {
            if (!saved[i].isNull())
                qputenv(variables[i], saved[i]);
        }
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardError, QByteArray());
        if (chinese) {
            QVERIFY2(result.standardOutput.startsWith(QString::fromUtf8(kUsage).toLocal8Bit()),
                     result.standardOutput.constData());
            return;
        }
        const QString text = QString::fromLocal8Bit(result.standardOutput);
        QVERIFY(text.contains(QStringLiteral("/WAKEUP")));
        QVERIFY(text.contains(QStringLiteral("/EXIT")));
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        for (const QChar c : text) {
            // No letter of any CJK script, nor its punctuation.
            QVERIFY2(c.unicode() < 0x2E80, qPrintable(text));
        }
    }

    // Not alone, or not exactly: an ordinary argument, skipped as before.
    void skippedOtherwise_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<Bytes>("sent");

        QTest::newRow("--help and /EXIT") << Bytes{"--help", "/EXIT"} << Bytes{};
        QTest::newRow("--version before a MAC text")
            << Bytes{"--version", "0123456789AA", "/EXIT"} << Bytes{"0123456789AA"};
        QTest::newRow("--help twice") << Bytes{"--help", "--help", "/EXIT"} << Bytes{};
        QTest::newRow("/HELP") << Bytes{"/HELP", "/EXIT"} << Bytes{};
        QTest::newRow("--HELP") << Bytes{"--HELP", "/EXIT"} << Bytes{};
        QTest::newRow("-h") << Bytes{"-h", "/EXIT"} << Bytes{};
    }

    void skippedOtherwise()
    {
        QFETCH(Bytes, arguments);
        QFETCH(Bytes, sent);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({}, {}));
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray());
        QList<QByteArray> packets;
        for (const QByteArray& mac : sent)
            packets << magicPacketFor(mac);
        QCOMPARE(result.datagrams, packets);
        // The whole run took place: the save at exit added the position.
        QVERIFY2(arvale.readSettings().contains("Top="), arvale.readSettings().constData());
    }

    // A terminal that takes nothing is no success.
    void writeFailureIsNoSuccess()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no /dev/full");
#endif
        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        const QByteArray program = QFile::encodeName(arvale.executablePath());
        const QString shell = QStringLiteral("exec \"$0\" --version >/dev/full");
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), shell, QFile::decodeName(program)}),
                 1);
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestHelpVersion)
#include "tst_helpversion.moc"
