// "-" as the file of --import and --export: standard input and output, so
// that the list goes through pipes; a pipe or a device named as a file is
// read and written as a file is. The real executable, with real pipes.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using Bytes = QList<QByteArray>;

namespace {

// Neither MAC is in the lists the import tests start from, so both rows count as added. The quoted
// name holds a comma and must arrive as the one field "Lab, 2"; split at the comma, it would push
// the 1 out of the Checked column.
const QByteArray kCsv = "MAC,Name,Checked\n00E0AB123456,\"Lab, 2\",1\nA0B1C2D3E4F5,Spare,0\n";

// A file that cannot be opened gives a marker text instead of empty bytes, so it cannot pass for
// an empty export when the two are compared.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// An exitCode of -1 stands for a program that did not start, ran past its time or crashed. No test
// expects it, so each of these fails at the exit code check.
struct Piped
{
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

// The program with pipes for its standard streams, input written and closed.
Piped runPiped(const ArvaleRun& arvale, const QStringList& arguments, const QByteArray& input)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    // Where a file named "-" would be made.
    process.setWorkingDirectory(arvale.folder());
    process.start(arvale.executablePath(), arguments);
    if (!process.waitForStarted(20000))
        return {};
    // write() only queues the bytes; the channel closes once they are out. That end of file is
    // what tells an import from "-" that the list is complete. Left open, the child could wait for
    // more input until the 60 s limit.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        // The second wait collects the killed child, so that no running process is left when the
        // QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return {};
    }
    Piped piped;
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    piped.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The C runtime of Windows writes text lines with CR LF.
    piped.standardOutput = process.readAllStandardOutput();
    // Only standard error has its line ends evened out. Standard output stays raw, since an export
    // is compared byte for byte and also fed to another run; a caller expecting text there
    // converts it itself.
    piped.standardError = process.readAllStandardError().replace("\r\n", "\n");
    return piped;
}

// Two machines, one ticked and one not, the second with a port of its own. The export tests also
// compare the saved settings with this text, to show that exporting changes nothing.
QByteArray listSettings()
{
    return loopbackSettings({"001A2B3C4D5E=Server", "00E0AB123456=Lab 2"},
                            {"001A2B3C4D5E=1", "00E0AB123456=0"}) +
           "[PortList]\r\n00E0AB123456=9\r\n";
}

} // namespace

// Each test makes its own ArvaleRun and thus its own settings; what they share is the
// configuration folder set through the environment.
class TestStandardStreams : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    // Qt Test calls this before the other slots. runPiped() and the shell test copy the process
    // environment when they start a child, so the variables must be set by then for the children
    // to see the temporary folder.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qputenv("HOME", QFile::encodeName(m_config.path()));
    }

    // Byte for byte what the file would hold, and nothing else on the pipe.
    void exportToStandardOutput()
    {
        ArvaleRun arvale;
        arvale.writeSettings(listSettings());
        const QString file = QDir(arvale.folder()).filePath(QStringLiteral("list.csv"));
        // The reference comes from the same settings by way of a real file, and the check on its
        // content keeps two failed exports from comparing as equal.
        const auto toFile = arvale.run({"--export", QFile::encodeName(file)});
        QCOMPARE(toFile.exitCode, 0);
        const QByteArray csv = readFile(file);
        QVERIFY2(csv.contains("00E0AB123456"), csv.constData());

        const Piped piped = runPiped(arvale, {QStringLiteral("--export"), QStringLiteral("-")}, {});
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(piped.standardError, QByteArray());
        QCOMPARE(piped.standardOutput, csv);
        QCOMPARE(arvale.readSettings(), listSettings());
        // runPiped() starts the program in this folder, so a "-" taken for a file name would show
        // up here.
        QVERIFY(!QFile::exists(QDir(arvale.folder()).filePath(QStringLiteral("-"))));
    }

    // Starts with one ticked machine that the CSV does not name, so the result shows both that the
    // old entry is kept and that the new ones follow it in the order of the rows.
    void importFromStandardInput()
    {
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"}));
        Piped piped = runPiped(arvale, {QStringLiteral("--import"), QStringLiteral("-")}, kCsv);
        QCOMPARE(piped.exitCode, 0);
        QCOMPARE(piped.standardError, QByteArray());
        QCOMPARE(piped.standardOutput.replace("\r\n", "\n"),
                 QByteArray("2 added, 0 skipped (already in the list), 0 not valid\n"));
        const QByteArray saved = arvale.readSettings();
        QVERIFY2(saved.contains("[MacList]\r\n001A2B3C4D5E=Server\r\n00E0AB123456=Lab, 2\r\n"
                                "A0B1C2D3E4F5=Spare\r\n"),
                 saved.constData());
        // The Checked column's 1 has become a tick. The name's line cannot match here, as it reads
        // "00E0AB123456=Lab, 2".
        QVERIFY2(saved.contains("00E0AB123456=1\r\n"), saved.constData());
        QVERIFY(!QFile::exists(QDir(arvale.folder()).filePath(QStringLiteral("-"))));
    }

    // One list's export is the next one's import, through a pipe between them.
    void exportPipedIntoImport()
    {
        ArvaleRun source;
        source.writeSettings(listSettings());
        const Piped exported =
            runPiped(source, {QStringLiteral("--export"), QStringLiteral("-")}, {});
        QCOMPARE(exported.exitCode, 0);
        ArvaleRun target;
        target.writeSettings(loopbackSettings());
        // The exported bytes go in untouched, with whatever line ends the first program wrote.
        const Piped imported = runPiped(target, {QStringLiteral("--import"), QStringLiteral("-")},
                                        exported.standardOutput);
        QCOMPARE(imported.exitCode, 0);
        QCOMPARE(imported.standardError, QByteArray());
        const QByteArray saved = target.readSettings();
        QVERIFY2(saved.contains("001A2B3C4D5E=Server\r\n00E0AB123456=Lab 2\r\n"),
                 saved.constData());
        // The target began without this machine, so its port 9 can only have come through the
        // pipe.
        QVERIFY2(saved.contains("[PortList]\r\n00E0AB123456=9\r\n"), saved.constData());
    }

#ifndef Q_OS_WIN
    // Named as files: the shell's pipe behind /dev/stdin and /dev/stdout, and
    // a FIFO, are read and written in place, as a file is.
    void pipesNamedAsFiles_data()
    {
        // In each script $0 is the program, $1 the CSV text and $2 a scratch folder. The imports
        // column picks the starting list and the checks that apply.
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("imports");
        // With '%s' as the format, printf passes the CSV on as it is, without reading escapes in
        // it or adding a line end.
        QTest::newRow("/dev/stdin")
            << QStringLiteral("printf '%s' \"$1\" | \"$0\" --import /dev/stdin") << true;
        // Opening a FIFO blocks until its other end is opened too, so the writer must run in the
        // background before the program starts reading.
        QTest::newRow("a FIFO, read")
            << QStringLiteral("mkfifo \"$2/in\" && { printf '%s' \"$1\" >\"$2/in\" & } && "
                              "\"$0\" --import \"$2/in\"")
            << true;
        // A pipeline's status is that of its last command, here cat, so the row rests on the
        // comparison of the output and on the empty standard error.
        QTest::newRow("/dev/stdout")
            << QStringLiteral("\"$0\" --export /dev/stdout | cat") << false;
        // The reader goes to the background first, for the same blocking open. The program's own
        // standard output is dropped, leaving only what cat took from the FIFO, and wait keeps the
        // shell alive until cat has passed it all on.
        QTest::newRow("a FIFO, written")
            << QStringLiteral("mkfifo \"$2/out\" && { cat \"$2/out\" & } && "
                              "\"$0\" --export \"$2/out\" >/dev/null && wait")
            << false;
    }

    void pipesNamedAsFiles()
    {
        QFETCH(QString, script);
        QFETCH(bool, imports);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        ArvaleRun arvale;
        arvale.writeSettings(imports ? loopbackSettings({"001A2B3C4D5E=Server"}) : listSettings());
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(arvale.folder());
        // sh -c gives the first argument after the script to $0 and the next ones to $1 and $2, so
        // the order of this list must match the scripts.
        shell.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), script, arvale.executablePath(), QString::fromUtf8(kCsv),
                     scratch.path()});
        QVERIFY(shell.waitForFinished(60000));
        const QByteArray out = shell.readAllStandardOutput();
        const QByteArray err = shell.readAllStandardError();
        QVERIFY2(shell.exitCode() == 0, err.constData());
        // The shell's own complaints land here as well, such as a mkfifo that failed.
        QCOMPARE(err, QByteArray());
        if (imports) {
            QCOMPARE(out, QByteArray("2 added, 0 skipped (already in the list), 0 not valid\n"));
            QVERIFY(arvale.readSettings().contains("A0B1C2D3E4F5=Spare\r\n"));
            return;
        }
        // The reference can be made after the run under test because an export leaves the settings
        // alone, which the last comparison confirms for both.
        const QString file = QDir(arvale.folder()).filePath(QStringLiteral("list.csv"));
        QCOMPARE(arvale.run({"--export", QFile::encodeName(file)}).exitCode, 0);
        const QByteArray csv = readFile(file);
        // The CSV alone: the count is no line of the list.
        QCOMPARE(out, csv);
        QCOMPARE(arvale.readSettings(), listSettings());
    }
#endif

    // Without their file, or with two, the commands are errors, not runs.
    void commandsWrittenWrongly_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<QByteArray>("line");
        const QByteArray import = "write --import FILE, or - for standard input.\n";
        const QByteArray exportLine = "write --export FILE, or - for standard output.\n";
        QTest::newRow("--import alone")
            << Bytes{"--import"} << "Arvale: --import takes one file, 0 given: " + import;
        QTest::newRow("--import with two") << Bytes{"--import", "a.csv", "b.csv"}
                                           << "Arvale: --import takes one file, 2 given: " + import;
        // What follows the command is counted as a file, switches included: "a.csv" and "/EXIT"
        // make 2, so /EXIT is not acted on.
        QTest::newRow("--import with /EXIT")
            << Bytes{"--import", "a.csv", "/EXIT"}
            << "Arvale: --import takes one file, 2 given: " + import;
        QTest::newRow("--export alone")
            << Bytes{"--export"} << "Arvale: --export takes one file, 0 given: " + exportLine;
        // "-" counts as a file like a name does, so with /EXIT the count is again 2.
        QTest::newRow("--export with /EXIT")
            << Bytes{"--export", "-", "/EXIT"}
            << "Arvale: --export takes one file, 2 given: " + exportLine;
    }

    // Standard error is compared whole, so the message must be the only line. No packet may go out
    // and the settings must stay byte for byte the same, although the list holds a ticked machine
    // that could be woken.
    void commandsWrittenWrongly()
    {
        QFETCH(Bytes, arguments);
        QFETCH(QByteArray, line);
        ArvaleRun arvale;
        const QByteArray settings = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
        arvale.writeSettings(settings);
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError, line);
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(result.datagrams, Bytes());
        QCOMPARE(arvale.readSettings(), settings);
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestStandardStreams)
#include "tst_standardstreams.moc"
