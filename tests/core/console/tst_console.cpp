#include "core/console/ApplicationTitle.h"
#include "core/console/ErrorBoxText.h"
#include "core/console/VersionText.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

class TestConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void applicationTitle_data();
    void applicationTitle();
    void errorBoxText_data();
    void errorBoxText();
    void copyVersionText_data();
    void copyVersionText();
    void versionOfThisExecutable();
};

void TestConsole::applicationTitle_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    const auto row = [](const char* name, const char16_t* path, const char16_t* title) {
        QTest::newRow(name) << QString::fromUtf16(path) << QString::fromUtf16(title);
    };
    row("first dot cuts", u"C:\\Tools\\MyTool.Setup.exe", u"Mytool");
    row("no extension", u"/usr/local/bin/Arvale", u"Arvale");
    row("all capitals", u"/opt/ARVALE.EXE", u"Arvale");
    row("first letter keeps its case", u"arvale.exe", u"arvale");
    row("dot in a folder", u"/home/u/my.tools/WakeUp", u"Wakeup");
    row("both separators", u"C:/Program Files\\Lumeris/WOL.exe", u"Wol");
    row("no folder", u"Arvale.exe", u"Arvale");
    row("non-ASCII letters", u"/x/\u00C4RGER.exe", u"\u00C4rger");
    row("CJK first", u"C:\\\u559A\u9192ABC.exe", u"\u559A\u9192abc");
    row("leading dot", u"/x/.Arvale", u"");
}

void TestConsole::applicationTitle()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitleOfPath(path), title);
}

void TestConsole::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const char16_t* message, const char16_t* text) {
        QTest::newRow(name) << QString::fromUtf16(message) << QString::fromUtf16(text);
    };
    row("letter", u"Host Lookup Canceled", u"Host Lookup Canceled.");
    row("digit", u"Unknown Error No. 4", u"Unknown Error No. 4.");
    row("quote", u"Invalid MAC address \"ZZ\"", u"Invalid MAC address \"ZZ\"");
    row("slash is above the stop", u"a/", u"a/.");
    row("full stop", u"x.", u"x.");
    row("exclamation", u"x!", u"x!");
    row("parenthesis", u"x)", u"x)");
    row("comma", u"x,", u"x,");
    row("blank", u"x ", u"x ");
    row("CJK", u"\u7121\u6CD5\u559A\u9192", u"\u7121\u6CD5\u559A\u9192.");
    row("empty", u"", u"");
}

void TestConsole::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(::errorBoxText(message), text);
}

void TestConsole::copyVersionText_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("written"); // exactly size-1 bytes, or nothing

    QTest::newRow("version") << QByteArrayLiteral("1.0.0.1") << 30
                             << QByteArrayLiteral("1.0.0.1") + QByteArray(22, '\0');
    const QByteArray forty = QByteArrayLiteral("1234567890.1234567890.1234567890.1234567");
    QTest::newRow("40 characters cut to 29") << forty << 30 << forty.left(29);
    QTest::newRow("small buffer") << QByteArrayLiteral("1.0.0.1") << 4 << QByteArrayLiteral("1.0");
    QTest::newRow("empty value") << QByteArray() << 30 << QByteArray(29, '\0');
    QTest::newRow("size 1") << QByteArrayLiteral("1.0") << 1 << QByteArray();
    QTest::newRow("size 0") << QByteArrayLiteral("1.0") << 0 << QByteArray();
    QTest::newRow("negative size") << QByteArrayLiteral("1.0") << -5 << QByteArray();
}

// The buffer is filled with a guard byte first: every byte not written keeps it.
void TestConsole::copyVersionText()
{
    QFETCH(QByteArray, value);
    QFETCH(int, size);
    QFETCH(QByteArray, written);

    QByteArray buffer(40, 'G');
    ::copyVersionText(value.constData(), buffer.data(), size);
    QCOMPARE(buffer.left(written.size()), written);
    QCOMPARE(buffer.mid(written.size()), QByteArray(40 - written.size(), 'G'));
}

namespace {

std::filesystem::path pathOf(const QString& file)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(file.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(file).toStdString());
#endif
}

} // namespace

void TestConsole::versionOfThisExecutable()
{
    const std::filesystem::path self = pathOf(QCoreApplication::applicationFilePath());
#ifdef Q_OS_WIN
    // The resource this test carries (tst_console.rc): its first translation's
    // FileVersion, 36 bytes in code page 950, in the ANSI code page and cut.
    const QByteArray value =
        QString::fromUtf16(u"\u7248\u672C 1234567890123456789012345678901").toLocal8Bit();
    QCOMPARE(versionCaption(self), QStringLiteral("Ver:") + QString::fromLocal8Bit(value.left(29)));
    QByteArray buffer(8, 'G');
    readVersionString(self, buffer.data(), 4);
    QCOMPARE(buffer, value.left(3) + "GGGGG");

    // The real program's resource, made from the project version.
    QCOMPARE(versionCaption(pathOf(QStringLiteral(ARVALE_EXECUTABLE))),
             QStringLiteral("Ver:1.0.0.1"));

    // A file without version information: nothing is written.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("Arvale.ini"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("[Last]\r\n") == 8);
    file.close();
    QCOMPARE(versionCaption(pathOf(plain)), QStringLiteral("Ver:"));
    buffer.fill('G');
    readVersionString(pathOf(plain), buffer.data(), 4);
    QCOMPARE(buffer, QByteArray(8, 'G'));
    QCOMPARE(versionCaption(pathOf(dir.filePath(QStringLiteral("missing.exe")))),
             QStringLiteral("Ver:"));
#else
    QCOMPARE(versionCaption(self), QStringLiteral("Ver:") + QLatin1String(ARVALE_VERSION_TEXT));

    QByteArray buffer(8, 'G');
    readVersionString(self, buffer.data(), 4);
    QCOMPARE(buffer, QByteArrayLiteral("1.0GGGGG"));
#endif
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
