// The list in and out on the command line, with the real executable: the
// report on standard output, the settings file as the usual save writes it,
// and nothing changed where a file cannot be read or a command is not alone.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

// What the save adds to a [Last] section that had only the host.
const QByteArray kSavedLast = "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The lines of one section, header and all.
QByteArray section(const QByteArray& settings, const QByteArray& name)
{
    const qsizetype start = settings.indexOf("[" + name + "]");
    if (start < 0)
        return QByteArray();
    const qsizetype end = settings.indexOf("\r\n[", start);
    return settings.mid(start, end < 0 ? -1 : end + 2 - start);
}

} // namespace

class TestListFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void import_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QByteArray>("settings"); // after the run

        const Bytes before{"001A2B3C4D5E=Server"};
        QTest::newRow("csv")
            << QByteArray("\xEF\xBB\xBFMAC,Name,Checked\r\n"
                          "\r\n"
                          "00:1a:2b:3c:4d:5e,again,1\r\n"
                          "00-E0-AB-12-34-56,\"Lab, 2\",1\r\n"
                          "00E0AB123456,twice,0\r\n"
                          "GG:00:00:00:00:01,bad,0\r\n"
                          "A0B1C2D3E4F5,Spare\r\n")
            << QByteArray("line 6: invalid MAC address \"GG:00:00:00:00:01\"\n"
                          "2 added, 2 skipped (already in the list), 1 not valid\n")
            << loopbackSettings(
                   {"001A2B3C4D5E=Server", "00E0AB123456=Lab, 2", "A0B1C2D3E4F5=Spare"},
                   {"001A2B3C4D5E=0", "00E0AB123456=1", "A0B1C2D3E4F5=0"}, kSavedLast);
        QTest::newRow("ethers") << QByteArray("# lab\n"
                                              "8:0:20:1:2:3\talpha  # by the door\n"
                                              "\n"
                                              "00:1A:2B:3C:4D:5E beta\n"
                                              "not-a-mac gamma\n")
                                << QByteArray(
                                       "line 5: invalid MAC address \"not-a-mac\"\n"
                                       "1 added, 1 skipped (already in the list), 1 not valid\n")
                                << loopbackSettings({"001A2B3C4D5E=Server", "080020010203=alpha"},
                                                    {"001A2B3C4D5E=0", "080020010203=0"},
                                                    kSavedLast);
        // A comment line before the header is a line: its quote opens no field
        // that would run to the end of the file.
        QTest::newRow("csv after a comment with a quote")
            << QByteArray("# made by hand, \"do not edit\r\nMAC,Name\r\n00E0AB123456,Lab\r\n")
            << QByteArray("1 added, 0 skipped (already in the list), 0 not valid\n")
            << loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab"},
                                {"001A2B3C4D5E=0", "00E0AB123456=0"}, kSavedLast);
        // Nothing to add: the file stays as it was, not even the save's [Last] keys.
        QTest::newRow("nothing new")
            << QByteArray("MAC,Name\n001a2b3c4d5e,same\n")
            << QByteArray("0 added, 1 skipped (already in the list), 0 not valid\n")
            << loopbackSettings(before, {"001A2B3C4D5E=0"});
        // A report line shows a control character, it does not send it.
        QTest::newRow("escape sequence in a bad line")
            << QByteArray("MAC,Name\n\x1B[2J,x\n")
            << QByteArray("line 2: invalid MAC address \"\\x1b[2J\"\n"
                          "0 added, 0 skipped (already in the list), 1 not valid\n")
            << loopbackSettings(before, {"001A2B3C4D5E=0"});
    }

    void import()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, report);
        QFETCH(QByteArray, settings);
        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=0"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("machines list.txt"));
        QVERIFY(writeFile(path, file));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, report);
        QCOMPARE(arvale.readSettings(), settings);
        QVERIFY(result.datagrams.isEmpty());
    }

    // The list keeps the settings file's bytes: the system's 8-bit encoding,
    // the ANSI code page on Windows. A name it cannot hold is reported with
    // its line and left out, never written with stand-ins.
    void namesInTheSystemsEncoding()
    {
        const QStringList names{QStringLiteral("實驗室"), QStringLiteral("Café")};
        const Bytes macs{"00E0AB123456", "A0B1C2D3E4F5"};
        QByteArray file = "MAC,Name\r\n";
        QString report;
        Bytes saved{"001A2B3C4D5E=Server"};
        Bytes checks{"001A2B3C4D5E=0"};
        int added = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            file += macs.at(i) + ',' + names.at(i).toUtf8() + "\r\n";
            const QByteArray local = names.at(i).toLocal8Bit();
            if (QString::fromLocal8Bit(local) == names.at(i)) {
                saved << macs.at(i) + '=' + local;
                checks << macs.at(i) + "=0";
                ++added;
            } else {
                report += QStringLiteral("line %1: the name \"%2\" cannot be written in the "
                                         "system's code page\n")
                              .arg(i + 2)
                              .arg(names.at(i));
            }
        }
        report += QStringLiteral("%1 added, 0 skipped (already in the list), %2 not valid\n")
                      .arg(added)
                      .arg(names.size() - added);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=0"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("names.csv"));
        QVERIFY(writeFile(path, file));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, report.toLocal8Bit());
        QCOMPARE(arvale.readSettings(), loopbackSettings(saved, checks, kSavedLast));
    }

    // Read whole before the list changes: nothing is added, nothing written.
    void unreadableFileChangesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::newRow("no such file") << QStringLiteral("missing.csv") << false;
        QTest::newRow("a folder") << QStringLiteral("folder.csv") << true;
    }

    void unreadableFileChangesNothing()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(before);
        const QString path = QDir(arvale.folder()).filePath(name);
        if (folder)
            QVERIFY(QDir().mkdir(path));

        const auto result = arvale.run({"--import", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QVERIFY2(result.standardError.startsWith("Arvale: Unable to read "),
                 result.standardError.constData());
        QVERIFY2(result.standardError.contains(QFile::encodeName(QDir::toNativeSeparators(path))),
                 result.standardError.constData());
        QCOMPARE(arvale.readSettings(), before);
    }

    // What one copy exports, another that has no list yet imports as it was.
    void exportThenImportGivesTheSameList()
    {
        const Bytes macs{"001A2B3C4D5E=Server", "00E0AB123456=Lab, \"2\"",
                         "A0B1C2D3E4F5=", "0A0B0C0D0E0F=a=b"};
        const Bytes checks{"001A2B3C4D5E=1", "00E0AB123456=0", "A0B1C2D3E4F5=1", "0A0B0C0D0E0F=0"};
        ArvaleRun source;
        const QByteArray settings = loopbackSettings(macs, checks);
        source.writeSettings(settings);
        QTemporaryDir elsewhere;
        const QString path = elsewhere.filePath(QStringLiteral("list.csv"));

        const auto exported = source.run({"--export", QFile::encodeName(path)});
        QVERIFY(exported.finished);
        QCOMPARE(exported.standardError, QByteArray());
        QCOMPARE(exported.exitCode, 0);
        QCOMPARE(exported.standardOutput, QByteArray("4 exported\n"));
        QCOMPARE(source.readSettings(), settings);
        QCOMPARE(readFile(path), QByteArray("MAC,Name,Checked\r\n"
                                            "001A2B3C4D5E,Server,1\r\n"
                                            "00E0AB123456,\"Lab, \"\"2\"\"\",0\r\n"
                                            "A0B1C2D3E4F5,,1\r\n"
                                            "0A0B0C0D0E0F,a=b,0\r\n"));

        ArvaleRun target;
        const auto imported = target.run({"--import", QFile::encodeName(path)});
        QVERIFY(imported.finished);
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.standardOutput,
                 QByteArray("4 added, 0 skipped (already in the list), 0 not valid\n"));
        const QByteArray copied = target.readSettings();
        QCOMPARE(section(copied, "MacList"), section(settings, "MacList"));
        QCOMPARE(section(copied, "CheckList"), section(settings, "CheckList"));
    }

    void exportFailureIsAnError()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        const QString path = QDir(arvale.folder()).filePath(QStringLiteral("no folder/list.csv"));
        const auto result = arvale.run({"--export", QFile::encodeName(path)});
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QVERIFY2(result.standardError.startsWith("Arvale: Unable to write to "),
                 result.standardError.constData());
        QVERIFY(!QFile::exists(path));
    }

    // The test's namespace has only loopback: the system's own table, read
    // through the platform's interface, holds no machine.
    void noNeighbours()
    {
        ArvaleRun arvale;
        const QByteArray before = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(before);
        const auto result = arvale.run({"--import-neighbours"});
        QVERIFY(result.finished);
        QCOMPARE(result.standardError, QByteArray());
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray("0 added, 0 skipped (already in the list)\n"));
        QCOMPARE(arvale.readSettings(), before);
    }

    // Not alone: ordinary arguments, skipped as before; the run is a plain one.
    void notAloneIsNoCommand_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::newRow("--import with /EXIT") << Bytes{"--import", "FILE", "/EXIT"};
        QTest::newRow("--export with /EXIT") << Bytes{"--export", "FILE", "/EXIT"};
        QTest::newRow("--import-neighbours with /EXIT") << Bytes{"--import-neighbours", "/EXIT"};
        QTest::newRow("--IMPORT") << Bytes{"--IMPORT", "FILE"};
    }

    void notAloneIsNoCommand()
    {
        QFETCH(Bytes, arguments);
        ArvaleRun arvale;
        const QString file = QDir(arvale.folder()).filePath(QStringLiteral("list.csv"));
        QVERIFY(writeFile(file, "MAC,Name\n00E0AB123456,new\n"));
        for (QByteArray& argument : arguments) {
            if (argument == "FILE")
                argument = QFile::encodeName(file);
        }
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        // Headless, as on a server: the run ends as with /EXIT.
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(readFile(file), QByteArray("MAC,Name\n00E0AB123456,new\n"));
        QVERIFY(!arvale.readSettings().contains("00E0AB123456"));
        // The whole run took place: the save at exit added the position.
        QVERIFY(arvale.readSettings().contains("Top="));
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestListFiles)
#include "tst_listfiles.moc"
