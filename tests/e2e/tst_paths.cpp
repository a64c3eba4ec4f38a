// The executable in folders whose names are bytes of no encoding or of Big5,
// run from another folder: it finds its own settings file there and works
// exactly as anywhere else. A program that cannot learn its own path (one
// longer than the system will name) stops before it sends or writes anything.
#include "ArvaleRun.h"
#include "ByteFiles.h"
#include "LoopbackNamespace.h"
#include "SettingsText.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// What one run left behind.
struct Outcome
{
    int exitCode = -1;
    QByteArray standardError;
    QList<QByteArray> datagrams;
};

std::string bytesOf(const QByteArray& text)
{
    return std::string(text.constData(), size_t(text.size()));
}

QByteArray executableBytes()
{
    QFile from(QStringLiteral(ARVALE_EXECUTABLE));
    return from.open(QIODevice::ReadOnly) ? from.readAll() : QByteArray();
}

// Runs `./Arvale` after walking into the folder one name at a time, so that
// a path longer than the system takes whole can still be reached; the
// program is started from there, or from `cwd` when that is given.
Outcome runIn(const std::vector<std::string>& folders, const std::string& cwd,
              const QList<QByteArray>& arguments, const std::string& errPath)
{
    QUdpSocket receiver;
    if (!receiver.bind(QHostAddress(QHostAddress::LocalHost), 80))
        qFatal("cannot bind 127.0.0.1:80");
    std::vector<std::string> args{"./Arvale"};
    for (const QByteArray& a : arguments)
        args.push_back(bytesOf(a));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            entry.rfind("WAYLAND_DISPLAY=", 0) != 0)
            env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // A threaded parent's child: async-signal-safe calls only.
        for (const std::string& folder : folders) {
            if (::chdir(folder.c_str()) != 0)
                _exit(126);
        }
        const int exe = ::open("Arvale", O_RDONLY | O_CLOEXEC);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (exe < 0 || err < 0 || dup2(err, 2) < 0)
            _exit(126);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            _exit(126);
        ::fexecve(exe, argv.data(), envp.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    ::waitpid(pid, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The sanitizer build's runtime warns of an executable it cannot name
    // either; that line is not the program's.
    for (const QByteArray& line : readBytes(QByteArray::fromStdString(errPath)).split('\n')) {
        if (!line.startsWith("==") || !line.contains("==WARNING: "))
            outcome.standardError += line + '\n';
    }
    outcome.standardError.chop(1);
    while (receiver.hasPendingDatagrams())
        outcome.datagrams.append(receiver.receiveDatagram().data());
    return outcome;
}

} // namespace

class TestPaths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void folderNamedInAnyBytes_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("invalid UTF-8") << QByteArray("bad\xff\xfename");
        // 教室電腦 in Big5, as a school's share may name it.
        QTest::newRow("Big5") << QByteArray("\xB1\xD0\xAB\xC7\xB9\x71\xB8\xA3");
    }

    void folderNamedInAnyBytes()
    {
        QFETCH(QByteArray, folder);
        QTemporaryDir base;
        QTemporaryDir elsewhere;
        const QByteArray dir = QFile::encodeName(base.path()) + '/' + folder;
        QCOMPARE(::mkdir(dir.constData(), 0755), 0);
        // QTemporaryDir names its contents as text and cannot remove these.
        const auto cleanup = qScopeGuard([&] { removeTree(dir); });
        QVERIFY(writeBytes(dir + "/Arvale", executableBytes(), 0755));
        const QByteArray before = loopbackSettings({"001122334455=Lab"}, {"001122334455=1"});
        QVERIFY(writeBytes(dir + "/Arvale.ini", before));

        const QByteArray cwd = QFile::encodeName(elsewhere.path());
        const Outcome run = runIn({bytesOf(dir)}, bytesOf(cwd),
                                  {"0123456789AB", "/WAKEUP", "/EXIT"}, bytesOf(cwd + "/err"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardError, QByteArray());
        QCOMPARE(run.datagrams, (QList<QByteArray>{magicPacketFor("0123456789AB"),
                                                   magicPacketFor("001122334455")}));
        // Its own file, saved in place; nothing in the folder it ran from.
        QCOMPARE(readBytes(dir + "/Arvale.ini"),
                 settingsText("127.0.0.1", {"001122334455=Lab"}, {"001122334455=1"},
                              "Top=-1\r\nLeft=-1\r\nName=\r\nMac=\r\n"));
        QCOMPARE(folderEntries(cwd), QList<QByteArray>{"err"});
    }

    // Deeper than PATH_MAX: the kernel will not name the executable, so no
    // settings file can be told to be its own.
    void pathLongerThanTheSystemNames()
    {
        QTemporaryDir base;
        const QByteArray root = QFile::encodeName(base.path());
        const QByteArray deep = makeDeepFolder(root, PATH_MAX + 200);
        QVERIFY(!deep.isEmpty());
        // QTemporaryDir cannot remove what it cannot name whole.
        const QByteArray relative = deep.mid(root.size() + 1);
        const auto cleanup =
            qScopeGuard([&] { removeTree(root + '/' + relative.left(relative.indexOf('/'))); });
        QVERIFY(writeBytesBelow(root, relative + "/Arvale", executableBytes(), 0755));
        const QByteArray before = loopbackSettings({"001122334455=Lab"}, {"001122334455=1"});
        QVERIFY(writeBytesBelow(root, relative + "/Arvale.ini", before));

        std::vector<std::string> folders{bytesOf(root)};
        for (const QByteArray& name : relative.split('/'))
            folders.push_back(bytesOf(name));
        const Outcome run = runIn(folders, std::string(), {"0123456789AB", "/WAKEUP", "/EXIT"},
                                  bytesOf(root + "/err"));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.standardError, "Arvale: Unable to find the program's own path: " +
                                        QByteArray(std::strerror(ENAMETOOLONG)) + ".\n");
        QVERIFY(run.datagrams.isEmpty());
        // Nothing written.
        QCOMPARE(readBytesBelow(root, relative + "/Arvale.ini"), before);
    }
};

// The children inherit the namespace: nothing they send leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
