// Where the settings file lives, on real folders: beside the executable
// wherever it can serve, else in the user's configuration folder. Paths are
// bytes: the folders here carry Big5 and invalid UTF-8 in their names.
#include "core/settings/SettingsLocation.h"

#include "LoopbackNamespace.h"
#include "MountNamespace.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Written once in initMain, before any test runs. While it is false, rows that need a read-only
// mount skip themselves and show g_whyNot as the reason; the others run as usual.
bool g_mounts = false;
QString g_whyNot;

// Test paths are written as bytes; Windows takes them as UTF-8.
fs::path pathOf(const QByteArray& bytes)
{
#ifdef Q_OS_WIN
    // fromUtf8 puts replacement characters where the bytes are not UTF-8, so rows with such names
    // are kept out of the Windows build.
    return fs::path(QString::fromUtf8(bytes).toStdWString());
#else
    // No QString in between: the path takes the bytes as they are, which a decode and encode would
    // not promise for names that are not UTF-8.
    return fs::path(bytes.toStdString());
#endif
}

// Undoes pathOf. The tests compare paths through it, so a match means the same bytes, not merely
// paths that count as equal.
QByteArray bytesOf(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native()).toUtf8();
#else
    return QByteArray::fromStdString(path.native());
#endif
}

// A path as an error message shows it.
QByteArray messageText(fs::path path)
{
#ifdef Q_OS_WIN
    // make_preferred turns slashes into backslashes in place, which is why the path is taken by
    // value.
    return QString::fromStdWString(path.make_preferred().native()).toLocal8Bit();
#else
    return QByteArray::fromStdString(path.native());
#endif
}

void touch(const fs::path& file)
{
    // The unnamed stream is closed at the end of this statement, so a chmod or a read-only mount
    // that follows meets a finished file.
    std::ofstream(file) << "[Last]\n";
}

// What lies at the settings path beside the executable before the function under test is asked.
enum class Beside
{
    Missing,
    Writable,
    ReadOnly,
    Unreadable,
    Folder,
    // A symbolic link whose target is never created: a check that follows links finds nothing,
    // though the name is taken.
    DanglingLink
};

// State of XDG_CONFIG_HOME during a row. Unset and Empty are kept apart because a lookup can tell
// them apart, though both are expected to fall back to HOME.
enum class Xdg
{
    Absolute,
    Unset,
    Empty,
    Relative
};

// The folder that a row's expectedFile is relative to; location() turns it into a full path.
enum class Where
{
    Beside,
    XdgConfigHome,
    HomeConfig,
    PasswordHomeConfig
};

// Sets or unsets an environment variable for one test, as it was afterwards.
class EnvironmentGuard
{
public:
    // Only remembers the present state; the test changes the variable itself afterwards, so the
    // guard has to be built before the first qputenv or qunsetenv.
    explicit EnvironmentGuard(const char* name)
        : m_name(name),
          m_old(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                : std::nullopt)
    {}
    // Runs also when a failed QCOMPARE or QVERIFY returns early from the test, so one row's
    // environment does not leak into the next.
    ~EnvironmentGuard()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the guard; string literals do.
    const char* m_name;
    // Empty optional means the variable was not set, which differs from set to an empty value.
    std::optional<QByteArray> m_old;
};

} // namespace

// Lets QTest keep these types in data columns and QFETCH read them back. The macro has to stand at
// global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Beside)
Q_DECLARE_METATYPE(Xdg)
Q_DECLARE_METATYPE(Where)
Q_DECLARE_METATYPE(SettingsPlace)

class TestSettingsLocation : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this before it creates the application object, so before Qt has a reason to
    // start threads. The && means that private mounts are tried only once the first namespace is
    // entered.
    static void initMain()
    {
        // Read-only folders by a mount: root passes over permission bits,
        // never over a read-only mount. Namespaces need a single thread.
        g_mounts = EnterLoopbackNamespace(&g_whyNot) && EnterPrivateMounts(&g_whyNot);
    }

private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<QByteArray>("beside");
        QTest::addColumn<QByteArray>("title");

        QTest::newRow("extension replaced")
            << QByteArray("/opt/tools/Arvale.bin") << QByteArray("/opt/tools/Arvale.ini")
            << QByteArray("Arvale");
        // The two cuts differ: up to the last dot leaves MyTool.Setup, which gets .ini; up to the
        // first leaves MyTool, whose letters after the first are lower-cased to Mytool.
        QTest::newRow("first dot cuts the title, last one the extension")
            << QByteArray("/opt/MyTool.Setup.exe") << QByteArray("/opt/MyTool.Setup.ini")
            << QByteArray("Mytool");
        // The dot in my.tools lies before the last slash and must not count, or the result would
        // be /opt/my.ini.
        QTest::newRow("no extension, a dot in a folder")
            << QByteArray("/opt/my.tools/WAKEUP") << QByteArray("/opt/my.tools/WAKEUP.ini")
            << QByteArray("Wakeup");
        // The dot goes along with the empty extension, so there is one dot before ini and not two.
        QTest::newRow("trailing dot")
            << QByteArray("/opt/Arvale.") << QByteArray("/opt/Arvale.ini") << QByteArray("Arvale");
        // C3 84 is one capital letter in two bytes. As the first letter it stays, and only RGER
        // behind it is lowered.
        QTest::newRow("UTF-8 letters lower-cased")
            << QByteArray("/x/\xC3\x84RGER.exe") << QByteArray("/x/\xC3\x84RGER.ini")
            << QByteArray("\xC3\x84rger");
#ifndef Q_OS_WIN
        // A backslash ends the name for the extension, as on Windows; the
        // title only knows Linux's separator.
        QTest::newRow("backslash") << QByteArray("/opt/Big.Tools\\WAKE")
                                   << QByteArray("/opt/Big.Tools\\WAKE.ini") << QByteArray("Big");
        // For the title the whole of Lab\WAKE is one name, so L is its first letter and WAKE is
        // lowered with the rest.
        QTest::newRow("backslash in the title")
            << QByteArray("/opt/Lab\\WAKE") << QByteArray("/opt/Lab\\WAKE.ini")
            << QByteArray("Lab\\wake");
        // The second byte, 5C, is also the ASCII backslash. It has to come through unchanged and
        // must not be taken for a separator to convert.
        QTest::newRow("Big5 folder, byte for byte")
            << QByteArray("/\xB3\x5C\xA4\x40/Arvale") << QByteArray("/\xB3\x5C\xA4\x40/Arvale.ini")
            << QByteArray("Arvale");
        // C4 would be a capital letter in Latin-1, yet it stays as it is, while TOOL and X around
        // it are lowered.
        QTest::newRow("not UTF-8: only ASCII letters lower-cased")
            << QByteArray("/x/\xFF\xFETOOL\xC4X.bin") << QByteArray("/x/\xFF\xFETOOL\xC4X.ini")
            << QByteArray("\xFF\xFEtool\xC4x");
        // The title is cut off before its encoding is judged. The FF behind the dot therefore does
        // no harm, and the second C3 84 becomes C3 A4 as a proper UTF-8 letter.
        QTest::newRow("not UTF-8 after the first dot: the title still is")
            << QByteArray("/x/\xC3\x84\xC3\x84RG.\xFF.bin")
            << QByteArray("/x/\xC3\x84\xC3\x84RG.\xFF.ini") << QByteArray("\xC3\x84\xC3\xA4rg");
#endif
    }

    // Both functions are given paths that the test never creates, so the results must follow from
    // the text of the path alone.
    void names()
    {
        QFETCH(QByteArray, executable);
        QFETCH(QByteArray, beside);
        QFETCH(QByteArray, title);
        QCOMPARE(bytesOf(settingsPathBeside(pathOf(executable))), beside);
        QCOMPARE(bytesOf(titleFolderName(pathOf(executable))), title);
    }

#ifndef Q_OS_WIN
    void location_data()
    {
        QTest::addColumn<SettingsPlace>("place");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<Beside>("beside");
        QTest::addColumn<bool>("folderReadOnly");
        QTest::addColumn<Xdg>("xdg");
        QTest::addColumn<bool>("homeSet");
        QTest::addColumn<Where>("where");
        // Relative to the folder that `where` names.
        QTest::addColumn<QByteArray>("expectedFile");

        const QByteArray arvale("Arvale");
        const QByteArray ini("Arvale/Arvale.ini");
        // Fills in homeSet as true and, unless told otherwise, BesideWhereItCan. The one row
        // without HOME is therefore written out in full further down.
        const auto row = [](const char* tag, const QByteArray& name, Beside beside, bool readOnly,
                            Xdg xdg, Where where, const QByteArray& expected,
                            SettingsPlace place = SettingsPlace::BesideWhereItCan) {
            QTest::newRow(tag) << place << name << beside << readOnly << xdg << true << where
                               << expected;
        };
        // The file beside the executable serves whenever it is there.
        row("no file, folder writable", arvale, Beside::Missing, false, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        // Mode 0644 does not help on a read-only mount: the file cannot be written, yet it is
        // still chosen. Being there decides, not being writable.
        row("writable file, folder read-only", arvale, Beside::Writable, true, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        row("read-only file, folder read-only", arvale, Beside::ReadOnly, true, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        // Not readable, or no file at all: the load reports it, not this rule.
        row("unreadable file, folder read-only", arvale, Beside::Unreadable, true, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        row("folder in the file's place", arvale, Beside::Folder, true, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        // The link itself counts as something in the file's place, so a plain exists(), which
        // follows it, would give the wrong answer here.
        row("dangling link in the file's place", arvale, Beside::DanglingLink, true, Xdg::Absolute,
            Where::Beside, "Arvale.ini");
        // Neither: the user's configuration folder.
        row("no file, folder read-only, XDG_CONFIG_HOME set", arvale, Beside::Missing, true,
            Xdg::Absolute, Where::XdgConfigHome, ini);
        row("XDG_CONFIG_HOME unset: HOME", arvale, Beside::Missing, true, Xdg::Unset,
            Where::HomeConfig, ini);
        row("XDG_CONFIG_HOME empty: HOME", arvale, Beside::Missing, true, Xdg::Empty,
            Where::HomeConfig, ini);
        row("XDG_CONFIG_HOME relative: ignored", arvale, Beside::Missing, true, Xdg::Relative,
            Where::HomeConfig, ini);
        // The folder takes the title and the file keeps the executable's spelling: MyTool.Setup
        // gives Mytool/ and MyTool.ini.
        row("renamed copy", "MyTool.Setup", Beside::Missing, true, Xdg::Absolute,
            Where::XdgConfigHome, "Mytool/MyTool.ini");
        row("name not UTF-8", "\xFF\xFEWAKE", Beside::Missing, true, Xdg::Absolute,
            Where::XdgConfigHome, "\xFF\xFEwake/\xFF\xFEWAKE.ini");
        QTest::newRow("HOME unset too: the password entry's home")
            << SettingsPlace::BesideWhereItCan << arvale << Beside::Missing << true << Xdg::Unset
            << false << Where::PasswordHomeConfig << ini;
        // The packaged build: the user's own file, whatever lies beside.
        const SettingsPlace perUser = SettingsPlace::PerUser;
        // The same file and folder would win under BesideWhereItCan; only the place argument sends
        // this row to the user's folder.
        row("per user: file beside, folder writable", arvale, Beside::Writable, false,
            Xdg::Absolute, Where::XdgConfigHome, ini, perUser);
        row("per user: no file, folder writable, HOME", arvale, Beside::Missing, false, Xdg::Unset,
            Where::HomeConfig, ini, perUser);
        row("per user: renamed copy, folder read-only", "MyTool.Setup", Beside::Missing, true,
            Xdg::Absolute, Where::XdgConfigHome, "Mytool/MyTool.ini", perUser);
    }

    // The executable lies in a Big5-named folder inside `ro`, which the
    // read-only rows mount read-only over itself.
    void location()
    {
        QFETCH(SettingsPlace, place);
        QFETCH(QByteArray, name);
        QFETCH(Beside, beside);
        QFETCH(bool, folderReadOnly);
        QFETCH(Xdg, xdg);
        QFETCH(bool, homeSet);
        QFETCH(Where, where);
        QFETCH(QByteArray, expectedFile);
        // Skips before anything is created, so there is nothing to clean up.
        if (folderReadOnly && !g_mounts)
            QSKIP(qPrintable(QStringLiteral("no mounts of our own: ") + g_whyNot));

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const fs::path root = pathOf(QFile::encodeName(base.path()));
        const fs::path ro = root / "ro";
        const fs::path app = ro / "\xB3\x5C\xA4\x40";
        fs::create_directories(app);
        const fs::path executable = app / name.toStdString();
        touch(executable);
        // Taken from the function under test, so that the prepared file lies where settingsPathFor
        // is expected to look; names() checks the rule itself.
        const fs::path besidePath = settingsPathBeside(executable);
        switch (beside) {
        case Beside::Missing:
            break;
        case Beside::Writable:
        case Beside::ReadOnly:
        case Beside::Unreadable:
            touch(besidePath);
            fs::permissions(besidePath, beside == Beside::Writable   ? fs::perms(0644)
                                        : beside == Beside::ReadOnly ? fs::perms(0444)
                                                                     : fs::perms::none);
            break;
        case Beside::Folder:
            fs::create_directory(besidePath);
            break;
        case Beside::DanglingLink:
            fs::create_symlink(app / "gone.ini", besidePath);
            break;
        }

        // Neither this folder nor `home` is created; they exist only as values in the environment.
        // The FF at the end shows whether the variable is read as bytes.
        const fs::path xdgHome = root / "cfg\xFF";
        const fs::path home = root / "home";
        // Both guards come before the switch below, so they record the values from before the
        // test.
        EnvironmentGuard keepXdg("XDG_CONFIG_HOME");
        EnvironmentGuard keepHome("HOME");
        switch (xdg) {
        case Xdg::Absolute:
            qputenv("XDG_CONFIG_HOME", bytesOf(xdgHome));
            break;
        case Xdg::Unset:
            qunsetenv("XDG_CONFIG_HOME");
            break;
        case Xdg::Empty:
            qputenv("XDG_CONFIG_HOME", QByteArray());
            break;
        case Xdg::Relative:
            qputenv("XDG_CONFIG_HOME", "cfg");
            break;
        }
        if (homeSet)
            qputenv("HOME", bytesOf(home));
        else
            qunsetenv("HOME");

        QString reason;
        // Has to follow all the set-up above: once the mount is in place, no file or link can be
        // added under `ro`.
        if (folderReadOnly)
            QVERIFY2(MountReadOnly(QFile::decodeName(bytesOf(ro)), &reason), qPrintable(reason));
        // Declared after `base`, so it runs before QTemporaryDir removes its folder, also on an
        // early return. The unmount must come first, since nothing can be deleted through a
        // read-only mount.
        const auto unmount = qScopeGuard([&] {
            if (folderReadOnly)
                Unmount(QFile::decodeName(bytesOf(ro)));
            // The Big5 folder's name would not survive QTemporaryDir's QString.
            std::error_code ignored;
            // The overload with an error code reports failure instead of throwing; an exception
            // leaving the guard's destructor would end the test program.
            fs::remove_all(ro, ignored);
        });

        fs::path expected;
        switch (where) {
        case Where::Beside:
            expected = app / expectedFile.toStdString();
            break;
        case Where::XdgConfigHome:
            expected = xdgHome / expectedFile.toStdString();
            break;
        case Where::HomeConfig:
            // HOME gets .config added, whereas XDG_CONFIG_HOME is used as the configuration folder
            // itself.
            expected = home / ".config" / expectedFile.toStdString();
            break;
        case Where::PasswordHomeConfig: {
            // The entry lies in storage that a later getpwuid call may overwrite, so it is used at
            // once. With a pw_dir of /home/u the file is /home/u/.config/Arvale/Arvale.ini.
            const passwd* entry = getpwuid(getuid());
            QVERIFY(entry && entry->pw_dir);
            expected = fs::path(entry->pw_dir) / ".config" / expectedFile.toStdString();
            break;
        }
        }
        QCOMPARE(bytesOf(settingsPathFor(executable, place)), bytesOf(expected));
        // Deciding creates nothing: only the save at exit does.
        QVERIFY(!fs::exists(xdgHome));
        QVERIFY(!fs::exists(home));
    }
#endif

#ifdef Q_OS_WIN
    // A folder that takes no new file sends the file to %APPDATA%, or to the
    // roaming folder when that is no absolute path. Wine grants what an
    // administrator would, so the folder here is one that is not there.
    void perUserFolderOnWindows_data()
    {
        QTest::addColumn<QString>("appData");
        // When true, APPDATA points to a temporary folder and the appData column is ignored; when
        // false, an empty appData means unset.
        QTest::addColumn<bool>("ownFolder");

        QTest::newRow("APPDATA set") << QString() << true;
        QTest::newRow("APPDATA unset") << QString() << false;
        QTest::newRow("APPDATA relative: ignored") << QStringLiteral("relative\\folder") << false;
    }

    void perUserFolderOnWindows()
    {
        QFETCH(QString, appData);
        QFETCH(bool, ownFolder);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const EnvironmentGuard guard("APPDATA");
        if (ownFolder)
            qputenv("APPDATA", QDir::toNativeSeparators(config.path()).toLocal8Bit());
        else if (appData.isEmpty())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", appData.toLocal8Bit());

        const fs::path executable =
            pathOf(config.filePath(QStringLiteral("no such folder/Arvale.exe")).toUtf8());
        // Expected for both fallback rows, built from USERPROFILE without asking the system for
        // the folder.
        const QString roaming =
            qEnvironmentVariable("USERPROFILE") + QStringLiteral("/AppData/Roaming");
        fs::path expected =
            pathOf((ownFolder ? config.path() : roaming).toUtf8()) / L"Arvale" / L"Arvale.ini";
        // Not const, because make_preferred below changes the path in place. Slashes and letter
        // case are evened out on both sides, as neither makes a different file on Windows.
        fs::path chosen = settingsPathFor(executable);
        QCOMPARE(bytesOf(chosen.make_preferred()).toLower(),
                 bytesOf(expected.make_preferred()).toLower());
    }
#endif

    void makeSettingsFolder_data()
    {
        QTest::addColumn<QByteArray>("settingsFile");
        // First folder the call has to create, relative to the test root; empty when it should
        // create none.
        QTest::addColumn<QByteArray>("made");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("readOnlyMount");

        // new, cfg\xC3\xA9 and Arvale are all missing, so one call has to make the whole chain.
        QTest::newRow("three folders made") << QByteArray("new/cfg\xC3\xA9/Arvale/Arvale.ini")
                                            << QByteArray("new") << false << false;
        QTest::newRow("folder already there")
            << QByteArray("kept/Arvale.ini") << QByteArray() << false << false;
        // kept/file is a regular file, so no folder can be made below it.
        QTest::newRow("a file in a folder's place")
            << QByteArray("kept/file/Arvale/Arvale.ini") << QByteArray() << true << false;
#ifndef Q_OS_WIN
        QTest::newRow("not UTF-8")
            << QByteArray("new\xFF/\xB3\x5C/Arvale.ini") << QByteArray("new\xFF") << false << false;
        // `kept` is there but takes no new entry, so the very first missing folder, cfg, already
        // fails.
        QTest::newRow("inside a read-only mount")
            << QByteArray("kept/cfg/Arvale/Arvale.ini") << QByteArray() << true << true;
#endif
    }

    // `kept` is there before, with a file in it; `made` is the first folder
    // that the call must create, all below it 0700.
    void makeSettingsFolder()
    {
        QFETCH(QByteArray, settingsFile);
        QFETCH(QByteArray, made);
        QFETCH(bool, fails);
        QFETCH(bool, readOnlyMount);
        if (readOnlyMount && !g_mounts)
            QSKIP(qPrintable(QStringLiteral("no mounts of our own: ") + g_whyNot));

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const fs::path root = pathOf(QFile::encodeName(base.path()));
        const fs::path kept = root / "kept";
        fs::create_directory(kept);
        touch(kept / "file");
        const fs::path file = root / pathOf(settingsFile);
        QString reason;
        if (readOnlyMount)
            QVERIFY2(MountReadOnly(QFile::decodeName(bytesOf(kept)), &reason), qPrintable(reason));
        const auto cleanUp = qScopeGuard([&] {
            // Unmounted first, or the removal below and that of the temporary folder would fail on
            // the read-only mount.
            if (readOnlyMount)
                Unmount(QFile::decodeName(bytesOf(kept)));
            std::error_code ignored;
            // Removed here by bytes, since a name such as new\xFF may not survive QTemporaryDir's
            // QString. With an empty `made` the path is the test root itself, which then goes as a
            // whole.
            fs::remove_all(root / pathOf(made), ignored);
        });

        // Taken before the call and compared at the end, to show that a folder already there keeps
        // its mode.
        const fs::perms keptMode = fs::status(kept).permissions();
        if (fails) {
            // Stays empty if nothing is thrown, so a call that wrongly succeeds fails the
            // comparison below. The leading :: picks the free function, which this slot of the
            // same name would otherwise hide.
            QByteArray message;
            try {
                ::makeSettingsFolder(file);
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
            // The message names the settings file, not the folder that could not be made.
            QCOMPARE(message, "Unable to write to " + messageText(file));
            QVERIFY(!fs::exists(file.parent_path()));
        } else {
            ::makeSettingsFolder(file);
            QVERIFY(fs::is_directory(file.parent_path()));
            // Only the folder is prepared; the file itself is not created by this call.
            QVERIFY(!fs::exists(file));
        }
        // Only the missing folders are made, for this user alone (on Windows
        // the profile's access list, which they inherit, sees to that).
#ifndef Q_OS_WIN
        if (!made.isEmpty()) {
            const fs::path first = root / pathOf(made);
            // Walks upwards from the file's folder. For new/cfg\xC3\xA9/Arvale it checks Arvale,
            // then cfg\xC3\xA9, then new, and stops there.
            for (fs::path folder = file.parent_path();; folder = folder.parent_path()) {
                // An exact match: a single permission bit for group or others fails it, and so
                // does a missing one for the owner.
                QVERIFY2(fs::status(folder).permissions() == fs::perms::owner_all,
                         bytesOf(folder).constData());
                // Tested after the check, so the first folder made is checked too. The comparison
                // with root ends the walk should `first` not be met on the way up.
                if (folder == first || folder == root)
                    break;
            }
        }
#endif
        QCOMPARE(fs::status(kept).permissions(), keptMode);
        // In the row where this file stands in a folder's place, it must not have been replaced by
        // a folder.
        QVERIFY(fs::is_regular_file(kept / "file"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
