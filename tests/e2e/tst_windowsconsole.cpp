// Windows consoles: "Arvale" typed in cmd starts Arvale.com, the console
// program beside Arvale.exe, which cmd waits for. Its output reaches the
// console's handles, its status is cmd's and %ERRORLEVEL%, and Ctrl+C ends
// --listen with status 0 and a batch run as a signal ends it on Linux. The
// test runs cmd in a console of its own, as a user's would be.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <windows.h>

namespace {

// The test itself shares the console: the event is for the runs.
BOOL WINAPI keepRunning(DWORD)
{
    return TRUE;
}

HANDLE inheritable(const QString& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
    return CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace("\r\n", "\n") : QByteArray();
}

// "cmd /c <line>" (or the line itself) in the program's folder and in this
// console, its output in files of the test's own.
class CmdRun
{
public:
    enum class Through
    {
        Cmd,
        Nothing
    };
    CmdRun(const QString& folder, const QString& line, const QString& outputs,
           Through through = Through::Cmd)
        : m_out(outputs + QStringLiteral("/out.txt")), m_err(outputs + QStringLiteral("/err.txt"))
    {
        const HANDLE in = inheritable(QStringLiteral("NUL"), GENERIC_READ, OPEN_EXISTING);
        const HANDLE out = inheritable(m_out, GENERIC_WRITE, CREATE_ALWAYS);
        const HANDLE err = inheritable(m_err, GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring commandLine =
            ((through == Through::Cmd ? QStringLiteral("cmd /c ") : QString()) + line)
                .toStdWString();
        const std::wstring directory = QDir::toNativeSeparators(folder).toStdWString();
        PROCESS_INFORMATION info{};
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           directory.c_str(), &startup, &info)) {
            CloseHandle(info.hThread);
            m_process = info.hProcess;
        }
        CloseHandle(in);
        CloseHandle(out);
        CloseHandle(err);
    }
    ~CmdRun()
    {
        if (m_process) {
            TerminateProcess(m_process, 1);
            CloseHandle(m_process);
        }
    }
    bool started() const { return m_process != nullptr; }
    // The status, or -1 when it had not ended within the time.
    int wait(int timeoutMs = 60000)
    {
        if (WaitForSingleObject(m_process, DWORD(timeoutMs)) != WAIT_OBJECT_0)
            return -1;
        DWORD code = 0;
        GetExitCodeProcess(m_process, &code);
        CloseHandle(m_process);
        m_process = nullptr;
        return int(code);
    }
    QByteArray output() const { return contentOf(m_out); }
    QByteArray errors() const { return contentOf(m_err); }

private:
    QString m_out;
    QString m_err;
    HANDLE m_process = nullptr;
};

} // namespace

class TestWindowsConsole : public QObject
{
    Q_OBJECT

    QTemporaryDir m_outputs;

    // Arvale.exe and Arvale.com side by side, as they ship.
    static bool addCompanion(const ArvaleRun& arvale)
    {
        return QFile::copy(QStringLiteral(ARVALE_CONSOLE_COMPANION),
                           QDir(arvale.folder()).filePath(QStringLiteral("Arvale.com")));
    }

    // Arvale.com by its path, then the arguments: the folder a process starts
    // in is not searched for its program.
    static QString companionLine(const ArvaleRun& arvale, const char* arguments)
    {
        return QLatin1Char('"') +
               QDir::toNativeSeparators(
                   QDir(arvale.folder()).filePath(QStringLiteral("Arvale.com"))) +
               QStringLiteral("\" ") + QLatin1String(arguments);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_outputs.isValid());
        // A console of the test's own, which cmd and the runs share; one that
        // came with the test's start may be none a window shows.
        FreeConsole();
        QVERIFY2(AllocConsole(), "no console could be made");
        QVERIFY(SetConsoleCtrlHandler(keepRunning, TRUE));
    }

    // The text the console shows is the program's own, byte for byte.
    void informationInTheConsole_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::newRow("--help") << QByteArray("--help");
        QTest::newRow("--version") << QByteArray("--version");
        QTest::newRow("/?") << QByteArray("/?");
    }

    void informationInTheConsole()
    {
        QFETCH(QByteArray, argument);
        ArvaleRun arvale;
        QVERIFY(addCompanion(arvale));
        const ArvaleRun::Result direct = arvale.run({argument});
        QCOMPARE(direct.exitCode, 0);
        CmdRun cmd(arvale.folder(), QStringLiteral("Arvale ") + QString::fromLatin1(argument),
                   m_outputs.path());
        QVERIFY(cmd.started());
        QCOMPARE(cmd.wait(), 0);
        QCOMPARE(cmd.errors(), QByteArray());
        QCOMPARE(cmd.output(), direct.standardOutput);
    }

    // cmd waits for the run: its status is the run's, and so is %ERRORLEVEL%.
    void statusIsTheRuns_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QByteArray>("errors");
        QTest::newRow("a wrong switch")
            << QStringLiteral("Arvale /WAIT=10 /EXIT") << 1 << QByteArray()
            << QByteArray("Arvale: Invalid switch \"/WAIT=10\": write /WAIT:seconds, seconds from "
                          "1 to 3600.\n");
        // A batch file: cmd expands %ERRORLEVEL% when it reads the line.
        // echo leaves ERRORLEVEL as it is: cmd ends with the run's status.
        QTest::newRow("a wrong wait, %ERRORLEVEL%")
            << QStringLiteral("run.bat") << 1 << QByteArray("status 1\n")
            << QByteArray("Arvale: Invalid wait \"/WAIT:x\": give 1 to 3600 seconds.\n");
        QTest::newRow("a MAC sent") << QStringLiteral("Arvale 0123456789AA /VERBOSE /EXIT") << 0
                                    << QByteArray("0123456789AA -> 127.0.0.1:80\n") << QByteArray();
    }

    void statusIsTheRuns()
    {
        QFETCH(QString, line);
        QFETCH(int, status);
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, errors);
        ArvaleRun arvale;
        QVERIFY(addCompanion(arvale));
        arvale.writeSettings(loopbackSettings());
        QFile batch(QDir(arvale.folder()).filePath(QStringLiteral("run.bat")));
        QVERIFY(batch.open(QIODevice::WriteOnly));
        batch.write("@Arvale /WAIT:x /EXIT\r\n@echo status %ERRORLEVEL%\r\n");
        batch.close();
        CmdRun cmd(arvale.folder(), line, m_outputs.path());
        QVERIFY(cmd.started());
        QCOMPARE(cmd.wait(), status);
        QCOMPARE(cmd.errors(), errors);
        QCOMPARE(cmd.output().trimmed(), output.trimmed());
    }

    // Ctrl+C in the console ends the listener the normal way, status 0.
    // Arvale.com is started as cmd starts it, but not through cmd: Wine's cmd
    // ends with 0 once a Ctrl+C reached it, whatever its command returned, and
    // without waiting for it.
    void controlCEndsTheListener()
    {
        ArvaleRun arvale;
        QVERIFY(addCompanion(arvale));
        CmdRun run(arvale.folder(), companionLine(arvale, "--listen 47809"), m_outputs.path(),
                   CmdRun::Through::Nothing);
        QVERIFY(run.started());
        // Its line on standard error says the ports are open.
        QTRY_VERIFY_WITH_TIMEOUT(run.errors().contains("47809"), 30000);
        QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        QCOMPARE(run.wait(30000), 0);
        QCOMPARE(run.errors(),
                 QByteArray("Arvale: listening on UDP port 47809 of every IPv4 address\n"));
    }

    // A batch run ends after the packet in flight, saves, and says so: status 1.
    void controlCEndsABatchRun()
    {
        ArvaleRun arvale;
        QVERIFY(addCompanion(arvale));
        const QByteArray settings =
            loopbackSettings() + "[Wake]\r\nRepeat=10\r\nInterval=10000\r\n";
        arvale.writeSettings(settings);
        QUdpSocket receiver;
        receiver.setProxy(QNetworkProxy::NoProxy);
        QVERIFY(receiver.bind(QHostAddress(QHostAddress::LocalHost), 80));
        CmdRun cmd(arvale.folder(), companionLine(arvale, "0123456789AA /EXIT"), m_outputs.path(),
                   CmdRun::Through::Nothing);
        QVERIFY(cmd.started());
        QVERIFY(receiver.waitForReadyRead(30000));
        QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        QCOMPARE(cmd.wait(30000), 1);
        QCOMPARE(cmd.errors(),
                 QByteArray("Arvale: ended by a signal before all arguments were handled\n"));
        int packets = 0;
        while (receiver.hasPendingDatagrams()) {
            receiver.receiveDatagram();
            ++packets;
        }
        QCOMPARE(packets, 1);
        QVERIFY2(arvale.readSettings().contains("Top="), arvale.readSettings().constData());
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestWindowsConsole)
#include "tst_windowsconsole.moc"
