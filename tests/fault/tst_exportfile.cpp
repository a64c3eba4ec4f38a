// What "--export" does to the file it names, with the real executable on
// Linux: a symbolic link it will not follow where the kernel's
// protected_symlinks would not (another user's, in a shared folder such as
// /tmp), whoever runs it, and no more does the settings file's save; and the
// mode of a new file that holds passwords. Nothing is sent: the runs bind no
// receiver on 127.0.0.1:80.
#include "ArvaleRun.h"
#include "ByteFiles.h"
#include "PermissionBound.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ids no account of the system has.
const unsigned kUser = 64301;
// It must differ from 0 and from kUser: the refused rows rest on a link owner who is neither the
// runner nor the folder's owner.
const unsigned kOther = 64302;

const QByteArray kSettings = loopbackSettings({"001A2B3C4D5E=Server"}, {"001A2B3C4D5E=1"});
// The export of kSettings, byte for byte, header and CRLF line ends included. The two change
// together.
const QByteArray kCsv = "MAC,Name,Checked\r\n001A2B3C4D5E,Server,1\r\n";

// For the POSIX calls. constData() of the returned temporary is good only until the end of the
// full expression, so longer uses keep the array in a variable.
QByteArray bytesOf(const QString& path)
{
    return QFile::encodeName(path);
}

// The mode of the path itself, not of a link's target, without the file type bits. A failed lstat
// gives 0, which no row expects, so a missing file fails the comparison.
mode_t modeOf(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestExportFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void linksInSharedFolders_data()
    {
        QTest::addColumn<unsigned>("runner");
        QTest::addColumn<unsigned>("folderOwner");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<unsigned>("linkOwner");
        QTest::addColumn<bool>("followed");

        // In a folder both sticky and writable by all, a link is followed only if its owner is the
        // runner or the folder's owner. Here 64302 is neither (both are 0), so even root is
        // refused.
        QTest::newRow("root, another user's link in a sticky folder anyone may write to")
            << 0u << 0u << 01777 << kOther << false;
        QTest::newRow("a user, another user's link there")
            << kUser << 0u << 01777 << kOther << false;
        QTest::newRow("root's own link there") << 0u << 0u << 01777 << 0u << true;
        // The row above cannot tell which owner let the link through, as both are 0. Here the
        // runner is 0 and the link's owner 64302 matches the folder's owner alone.
        QTest::newRow("a link of the folder's owner") << 0u << kOther << 01777 << kOther << true;
        // The link's owner matches nobody, as in the first row: only the missing sticky bit makes
        // the difference.
        QTest::newRow("a folder anyone may write to, not sticky")
            << 0u << 0u << 0777 << kOther << true;
    }

    // The file the link names: what a planted link would have replaced.
    void linksInSharedFolders()
    {
        QFETCH(unsigned, runner);
        QFETCH(unsigned, folderOwner);
        QFETCH(int, folderMode);
        QFETCH(unsigned, linkOwner);
        QFETCH(bool, followed);
        QString whyNot;
        if (!canSwitchUsers(&whyNot))
            QSKIP(qPrintable(whyNot));

        QTemporaryDir base;
        QVERIFY(base.isValid());
        // QTemporaryDir makes its folder 0700. A run as kUser must pass through it to reach the
        // program, the link and its target.
        QVERIFY(::chmod(bytesOf(base.path()).constData(), 0755) == 0);
        const QString program = base.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkdir(program));
        ArvaleRun arvale(QStringLiteral("Arvale"), program);
        QVERIFY(arvale.isValid());
        QVERIFY(::chmod(bytesOf(arvale.executablePath()).constData(), 0755) == 0);
        arvale.writeSettings(kSettings);
        QVERIFY(::chmod(bytesOf(arvale.settingsPath()).constData(), 0644) == 0);

        const QByteArray victim = bytesOf(base.filePath(QStringLiteral("private.txt")));
        QVERIFY(writeBytes(victim, "the runner's own secret\n", 0600));
        // The runner owns the target and may write to it, so a refusal comes from the link and not
        // from the target's permission bits.
        QVERIFY(::chown(victim.constData(), runner, runner) == 0);
        const QByteArray shared = bytesOf(base.filePath(QStringLiteral("shared")));
        QVERIFY(::mkdir(shared.constData(), 0700) == 0);
        QVERIFY(::chown(shared.constData(), folderOwner, folderOwner) == 0);
        // mkdir's mode is cut by the umask, chmod's is not: 01777 under 022 would become 01755, no
        // longer writable by all, and the rule under test would not apply.
        QVERIFY(::chmod(shared.constData(), mode_t(folderMode)) == 0);
        const QByteArray link = shared + "/list.csv";
        QVERIFY(::symlink(victim.constData(), link.constData()) == 0);
        // chown would follow the link and give away the target instead.
        QVERIFY(::lchown(link.constData(), linkOwner, linkOwner) == 0);
        // Both states are taken after the last change of owner, so that any difference comes from
        // the run.
        const QByteArray victimBefore = fileState(victim);
        const QByteArray linkBefore = fileState(link);
        if (runner != 0)
            arvale.setUser({runner, runner, {}});

        const ArvaleRun::Result result = arvale.wait(arvale.start({"--export", link}));
        QVERIFY(result.finished);
        // This holds for followed links too: the export must write through the link, not put a new
        // file in its place.
        QCOMPARE(fileState(link), linkBefore);
        if (followed) {
            QVERIFY2(result.exitCode == 0, result.standardError.constData());
            QCOMPARE(result.standardOutput, QByteArray("1 exported\n"));
            QCOMPARE(readBytes(victim), kCsv);
            return;
        }
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardOutput, QByteArray());
        QCOMPARE(result.standardError, "Arvale: Unable to write to " + link +
                                           ": a symbolic link of another user in a shared "
                                           "folder.\n");
        QCOMPARE(fileState(victim), victimBefore);
        // The one entry is the link. A temporary file left by the refused export would show up
        // here.
        QCOMPARE(folderEntries(shared), QList<QByteArray>{"list.csv"});
    }

    // A copy of the program in such a folder, its settings file a link there
    // of another user's: the save does not write what the link names.
    void settingsLinkInASharedFolder()
    {
        QString whyNot;
        if (!canSwitchUsers(&whyNot))
            QSKIP(qPrintable(whyNot));
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QByteArray shared = bytesOf(base.filePath(QStringLiteral("shared")));
        QVERIFY(::mkdir(shared.constData(), 01777) == 0 && ::chmod(shared.constData(), 01777) == 0);
        ArvaleRun arvale(QStringLiteral("Arvale"), QFile::decodeName(shared));
        QVERIFY(arvale.isValid());
        const QByteArray victim = bytesOf(base.filePath(QStringLiteral("private.ini")));
        // Usable settings, so that a load through the link can succeed and the run gets as far as
        // its save.
        QVERIFY(writeBytes(victim, kSettings, 0600));
        const QByteArray link = bytesOf(arvale.settingsPath());
        QVERIFY(::symlink(victim.constData(), link.constData()) == 0);
        QVERIFY(::lchown(link.constData(), kOther, kOther) == 0);
        const QByteArray before = fileState(victim);

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, 1);
        // Where the kernel's own setting is on, the load is refused first.
        QVERIFY2(result.standardError.startsWith("Arvale: Unable to write to " + link +
                                                 ": a symbolic link of another user in a shared "
                                                 "folder.\n") ||
                     result.standardError.startsWith("Arvale: Unable to read " + link),
                 result.standardError.constData());
        QCOMPARE(fileState(victim), before);
    }

    void newFileModes_data()
    {
        QTest::addColumn<int>("settingsMode");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("existing"); // the export's own mode before the run; 0: none
        QTest::addColumn<int>("mode");

        // With passwords, a new file gets the settings file's mode less the umask's bits: 0600
        // here, where the umask alone would leave 0644.
        QTest::newRow("passwords, beside a private settings file")
            << 0600 << true << 022 << 0 << 0600;
        QTest::newRow("passwords, beside one the group may read")
            << 0640 << true << 022 << 0 << 0640;
        QTest::newRow("passwords, beside one all may read") << 0644 << true << 022 << 0 << 0644;
        // 0644 without the bits of 077 is 0600.
        QTest::newRow("passwords, the umask still applies") << 0644 << true << 077 << 0 << 0600;
        // 0666 without the bits of 022 is 0644: the settings file's 0600 plays no part.
        QTest::newRow("no password: as the umask allows") << 0600 << false << 022 << 0 << 0644;
        // The file is the user's: its mode stays, as a save keeps the settings file's.
        QTest::newRow("passwords into a file that exists") << 0600 << true << 022 << 0644 << 0644;
    }

    void newFileModes()
    {
        QFETCH(int, settingsMode);
        QFETCH(bool, password);
        // This local hides the function of the same name, hence ::umask below.
        QFETCH(int, umask);
        QFETCH(int, existing);
        QFETCH(int, mode);
        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        arvale.writeSettings(kSettings +
                             (password ? "[PasswordList]\r\n001A2B3C4D5E=A1B2C3D4E5F6\r\n" : ""));
        QVERIFY(::chmod(bytesOf(arvale.settingsPath()).constData(), mode_t(settingsMode)) == 0);
        QTemporaryDir elsewhere;
        const QByteArray path = bytesOf(elsewhere.filePath(QStringLiteral("list.csv")));
        if (existing != 0) {
            QVERIFY(writeBytes(path, "old\n"));
            QVERIFY(::chmod(path.constData(), mode_t(existing)) == 0);
        }

        // The child inherits the umask, so it is set before the start. It is put back before the
        // checks, since a failing one returns at once and would leave it to later rows.
        const mode_t before = ::umask(mode_t(umask));
        const ArvaleRun::Result result = arvale.wait(arvale.start({"--export", path}));
        ::umask(before);
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        // Compared both ways: the password is in the file when the settings hold it, so the mode
        // checked next is that of a file with a password in it.
        QCOMPARE(readBytes(path).contains("A1B2C3D4E5F6"), password);
        QCOMPARE(modeOf(path), mode_t(mode));
    }
};

QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_exportfile.moc"
