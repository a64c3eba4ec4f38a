// The real executable in a folder it may not write, as an install under /usr
// is for its users: with no settings file beside it, the file lives in the
// user's configuration folder, made at the first save. Runs are bound by
// permission bits, as any user is, even when the suite runs as root.
#include "ArvaleRun.h"
#include "ByteFiles.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>

using Bytes = QList<QByteArray>;

namespace {

// Where XDG_CONFIG_HOME points for a row. The switch in readOnlyInstall turns each value into an
// environment and the folder the settings file is expected under.
enum class Config
{
    XdgConfigHome,
    HomeConfig,
    // Set, but not to an absolute path: the XDG rules have such a value ignored, so the expected
    // folder is the same as for HomeConfig.
    RelativeXdg,
    // An absolute path below a folder of mode 0555, so that creating it fails.
    Unmakeable
};

// Hidden entries are listed too, so a leftover temporary file would show. A folder that does not
// exist gives an empty list, just as an empty one does.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

// Permission bits with setuid, setgid and sticky, or -1 if stat fails, which equals no real mode
// and so fails a comparison.
int modeOf(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Puts a variable back at the end of the scope, also when a failed check returns early. Construct
// it before changing the variable, since the constructor takes the value to restore.
class Environment
{
public:
    explicit Environment(const char* name)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {}
    ~Environment()
    {
        // Unset and set-but-empty are kept apart: an empty optional means the variable did not
        // exist, so it is removed again.
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; a string literal does.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

// Lets the enum travel through QTest::addColumn and QFETCH. It has to stand at global scope, ahead
// of those uses.
Q_DECLARE_METATYPE(Config)

class TestUserSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
    }

    void readOnlyInstall_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Config>("config");
        // Relative to the configuration folder that the row's Config leads to.
        QTest::addColumn<QString>("file");

        const QString arvale = QStringLiteral("Arvale");
        const QString ini = QStringLiteral("Arvale/Arvale.ini");
        QTest::newRow("XDG_CONFIG_HOME") << arvale << Config::XdgConfigHome << ini;
        QTest::newRow("XDG_CONFIG_HOME unset: ~/.config") << arvale << Config::HomeConfig << ini;
        QTest::newRow("XDG_CONFIG_HOME relative: ~/.config")
            << arvale << Config::RelativeXdg << ini;
        // The expected names differ: the file keeps "MyTool" without ".Setup", while the folder
        // has a capital first letter only.
        QTest::newRow("renamed copy") << QStringLiteral("MyTool.Setup") << Config::XdgConfigHome
                                      << QStringLiteral("Mytool/MyTool.ini");
        QTest::newRow("XDG_CONFIG_HOME that can't be made") << arvale << Config::Unmakeable << ini;
    }

    // A first run with no file anywhere saves the defaults there; a second
    // one reads that file, sends to its host and keeps it.
    void readOnlyInstall()
    {
        QFETCH(QString, name);
        QFETCH(Config, config);
        QFETCH(QString, file);

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString bin = base.filePath(QStringLiteral("bin"));
        const QString home = base.filePath(QStringLiteral("home"));
        const QString locked = base.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(bin) && QDir().mkdir(home) && QDir().mkdir(locked));
        ArvaleRun arvale(name, bin);
        QVERIFY(arvale.isValid());
        // Only after the executable is in place, as nothing can be added to the folder from here
        // on.
        QVERIFY(chmod(QFile::encodeName(bin).constData(), 0555) == 0);
        QVERIFY(chmod(QFile::encodeName(locked).constData(), 0555) == 0);
        // Declared after base, so it runs before base is destroyed: the temporary folder can be
        // removed only once its subfolders are writable again.
        const auto unlock = qScopeGuard([&] {
            chmod(QFile::encodeName(bin).constData(), 0700);
            chmod(QFile::encodeName(locked).constData(), 0700);
        });
        arvale.setBoundByPermissions(true);

        Environment keepXdg("XDG_CONFIG_HOME");
        Environment keepHome("HOME");
        qputenv("HOME", QFile::encodeName(home));
        QString configHome = base.filePath(QStringLiteral("config"));
        switch (config) {
        case Config::XdgConfigHome:
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
            break;
        case Config::HomeConfig:
            qunsetenv("XDG_CONFIG_HOME");
            configHome = home + QStringLiteral("/.config");
            break;
        case Config::RelativeXdg:
            qputenv("XDG_CONFIG_HOME", "config");
            configHome = home + QStringLiteral("/.config");
            break;
        case Config::Unmakeable:
            configHome = locked + QStringLiteral("/config");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome));
            break;
        }
        const QString settings = configHome + QLatin1Char('/') + file;

        // No file anywhere, no argument: nothing is sent.
        const auto first = arvale.run({});
        QVERIFY(first.finished);
        QVERIFY(first.datagrams.isEmpty());
        QCOMPARE(entries(bin), QStringList{name});
        // The error must name the full path that was tried. Without a saved file there is nothing
        // for a second run to read, so the row ends here.
        if (config == Config::Unmakeable) {
            QCOMPARE(first.exitCode, 1);
            const QByteArray line = "Unable to write to " + QFile::encodeName(settings) + ".\n";
            QVERIFY2(first.standardError.contains(line), first.standardError.constData());
            QCOMPARE(entries(locked), QStringList());
            return;
        }
        QCOMPARE(first.exitCode, 0);
        const QByteArray defaults = readBytes(QFile::encodeName(settings));
        QVERIFY2(defaults.contains("[Last]\r\n") && defaults.contains("Host=192.168.1.255\r\n"),
                 defaults.constData());
        // Made for this user alone, down from the first missing folder.
        for (QString folder = QFileInfo(settings).path(); folder != base.path();
             folder = QFileInfo(folder).path()) {
            // The test made home itself, with an ordinary mode. For HomeConfig the walk checks
            // .config/Arvale, then .config, and stops here; for XdgConfigHome it goes on until
            // base.
            if (folder == home)
                break;
            QCOMPARE(modeOf(folder), 0700);
        }

        QVERIFY(writeBytes(QFile::encodeName(settings),
                           loopbackSettings({"001A2B3C4D5E=Lab"}, {"001A2B3C4D5E=1"})));
        const auto second = arvale.run({"/WAKEUP", "0123456789AA", "/EXIT"});
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        // The machine marked "=1" in the file comes first, then the address from the command line.
        QCOMPARE(second.datagrams,
                 (Bytes{magicPacketFor("001A2B3C4D5E"), magicPacketFor("0123456789AA")}));
        const QByteArray kept = readBytes(QFile::encodeName(settings));
        QVERIFY2(kept.contains("001A2B3C4D5E=Lab\r\n") && kept.contains("Host=127.0.0.1\r\n"),
                 kept.constData());
        QCOMPARE(entries(bin), QStringList{name});
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
