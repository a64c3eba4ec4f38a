// What the real executable's save at exit keeps of the settings file besides
// its text: owner, group, mode and extended attributes, whoever saves it;
// every name of a file with several; the files of others beside it; and a
// text that reads as the new one when the in-place write is killed before
// the file is cut to its new length.
#include "ArvaleRun.h"
#include "PermissionBound.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Ids no account of the system has: the test's own user and group.
const unsigned kMember = 64301;
const unsigned kMemberGroup = 64301;
const unsigned kOwner = 64302;
const unsigned kOwnerGroup = 64302;
const unsigned kShared = 64310; // the group both belong to

QByteArray bytesOf(const QString& path)
{
    return QFile::encodeName(path);
}

// Owner, group, mode and the extended attributes that matter here.
struct Identity
{
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    QByteArray acl;
    QByteArray userAttribute;

    bool operator==(const Identity&) const = default;
};

QByteArray attribute(const QString& path, const char* name)
{
    QByteArray value(4096, '\0');
    const ssize_t n = getxattr(bytesOf(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

Identity identityOf(const QString& path)
{
    struct stat st;
    Identity id;
    if (stat(bytesOf(path).constData(), &st) == 0) {
        id.uid = st.st_uid;
        id.gid = st.st_gid;
        id.mode = st.st_mode & 07777;
    }
    id.acl = attribute(path, "system.posix_acl_access");
    id.userAttribute = attribute(path, "user.origin");
    return id;
}

char* toString(const Identity& id)
{
    return qstrdup(QStringLiteral("%1:%2 %3, ACL %4 bytes, user.origin \"%5\"")
                       .arg(id.uid)
                       .arg(id.gid)
                       .arg(id.mode, 4, 8, QLatin1Char('0'))
                       .arg(id.acl.size())
                       .arg(QString::fromLatin1(id.userAttribute))
                       .toLocal8Bit()
                       .constData());
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return stat(bytesOf(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A list without check marks, so that the save at exit adds them and must
// write; or with them, and a [Last] of the caller's.
QByteArray oldSettings(bool checkMarks = false, const QByteArray& lastExtra = QByteArray())
{
    QList<QByteArray> macList;
    QList<QByteArray> checkList;
    for (int i = 0; i < 200; ++i) {
        const QByteArray mac =
            QByteArray::number(0x001122000000LL + i, 16).toUpper().rightJustified(12, '0');
        macList << mac + "=Machine " + QByteArray::number(i);
        if (checkMarks)
            checkList << mac + "=0";
    }
    return loopbackSettings(macList, checkList, lastExtra);
}

// Only real root can give a child another user's id.
bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

class TestSaveKeeps : public QObject
{
    Q_OBJECT

    QByteArray m_old;
    QByteArray m_new;

private Q_SLOTS:
    void initTestCase()
    {
        m_old = oldSettings();
        m_new = ArvaleRun::savedAfterExit(m_old);
        QVERIFY(m_new.size() > m_old.size());
    }

    void ownerGroupModeAndAttributes_data()
    {
        QTest::addColumn<bool>("asMember"); // else as root
        QTest::addColumn<unsigned>("uid");
        QTest::addColumn<unsigned>("gid");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("renamed"); // else written in place

        // A member who does not own the file cannot give a new one its
        // owner: the file itself is rewritten.
        QTest::newRow("group-shared file, saved by another member")
            << true << 0u << kShared << 0660 << false << false;
        QTest::newRow("a user's file, saved by root")
            << false << kOwner << kOwnerGroup << 0640 << false << true;
        QTest::newRow("an ACL and a user attribute, saved by root")
            << false << kOwner << kOwnerGroup << 0640 << true << true;
    }

    void ownerGroupModeAndAttributes()
    {
        QFETCH(bool, asMember);
        QFETCH(unsigned, uid);
        QFETCH(unsigned, gid);
        QFETCH(int, mode);
        QFETCH(bool, attributes);
        QFETCH(bool, renamed);
        QString whyNot;
        if (!canSwitchUsers(&whyNot))
            QSKIP(qPrintable(whyNot));

        // A folder the group may write, on a path that every user can walk.
        QTemporaryDir base;
        QVERIFY(base.isValid());
        QVERIFY(chmod(bytesOf(base.path()).constData(), 0755) == 0);
        const QString folder = base.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(chown(bytesOf(folder).constData(), 0, kShared) == 0);
        QVERIFY(chmod(bytesOf(folder).constData(), 0775) == 0);
        ArvaleRun arvale(QStringLiteral("Arvale"), folder);
        QVERIFY(arvale.isValid());
        QVERIFY(chmod(bytesOf(arvale.executablePath()).constData(), 0755) == 0);
        arvale.writeSettings(m_old);
        const QByteArray file = bytesOf(arvale.settingsPath());
        QVERIFY(chown(file.constData(), uid, gid) == 0);
        QVERIFY(chmod(file.constData(), mode_t(mode)) == 0);
        if (attributes) {
            const QString setfacl = QStandardPaths::findExecutable(QStringLiteral("setfacl"));
            if (setfacl.isEmpty())
                QSKIP("no setfacl (package acl)");
            QVERIFY(run(setfacl, {QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kMember),
                                  arvale.settingsPath()}));
            QVERIFY(setxattr(file.constData(), "user.origin", "kept", 4, 0) == 0);
        }
        const Identity before = identityOf(arvale.settingsPath());
        QVERIFY(!attributes || (!before.acl.isEmpty() && !before.userAttribute.isEmpty()));
        const ino_t inode = inodeOf(arvale.settingsPath());
        if (asMember)
            arvale.setUser({kMember, kMemberGroup, {kShared}});

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(arvale.readSettings(), m_new);
        QCOMPARE(identityOf(arvale.settingsPath()), before);
        // An ordinary save still goes through a new file.
        QCOMPARE(inodeOf(arvale.settingsPath()) != inode, renamed);
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                        QDir::Name),
                 (QStringList{QStringLiteral("Arvale"), QStringLiteral("Arvale.ini")}));
    }

    // Every name of the file sees the saved text: one file, written in place.
    void everyNameOfTheFile()
    {
        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        arvale.writeSettings(m_old);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString other = elsewhere.filePath(QStringLiteral("other name.ini"));
        QVERIFY(link(bytesOf(arvale.settingsPath()).constData(), bytesOf(other).constData()) == 0);
        const ino_t inode = inodeOf(other);

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(arvale.readSettings(), m_new);
        QCOMPARE(inodeOf(arvale.settingsPath()), inode);
        QFile otherFile(other);
        QVERIFY(otherFile.open(QIODevice::ReadOnly));
        QCOMPARE(otherFile.readAll(), m_new);
    }

    // "<settings file>.lock" is no file of the program's: whatever lies
    // there, the save neither waits on it nor changes or removes it.
    void othersFilesBesideIt_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a user's file") << false << QByteArray("notes of my own\n");
        QTest::newRow("empty, as a killed older copy left it") << false << QByteArray();
        QTest::newRow("a FIFO") << true << QByteArray();
    }

    void othersFilesBesideIt()
    {
        QFETCH(bool, fifo);
        QFETCH(QByteArray, content);
        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        arvale.writeSettings(m_old);
        const QString lock = arvale.settingsPath() + QStringLiteral(".lock");
        if (fifo) {
            QVERIFY(mkfifo(bytesOf(lock).constData(), 0644) == 0);
        } else {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        const ino_t inode = inodeOf(lock);

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        QVERIFY(result.finished);
        QVERIFY2(result.exitCode == 0, result.standardError.constData());
        QCOMPARE(arvale.readSettings(), m_new);
        struct stat st;
        QVERIFY2(lstat(bytesOf(lock).constData(), &st) == 0, "the file is gone");
        QCOMPARE(st.st_ino, inode);
        QCOMPARE(S_ISFIFO(st.st_mode), fifo);
        if (!fifo) {
            QFile file(lock);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content);
        }
    }

    void killedBeforeTheCut_data()
    {
        QTest::addColumn<bool>("secondName"); // else a folder that takes no new file
        QTest::newRow("a file of two names") << true;
        QTest::newRow("a folder that takes no new file") << false;
    }

    // Killed where the in-place write of a shorter text would cut the file
    // to its new length: what it leaves reads as the new text, with empty
    // lines after it, not the old text's tail. (A [Last] value that the save
    // writes shorter makes the text shorter.)
    void killedBeforeTheCut()
    {
        QFETCH(bool, secondName);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("no strace");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!secondName && setpriv.isEmpty())
            QSKIP("no setpriv (package util-linux)");
        const QByteArray old = oldSettings(true, "Top=" + QByteArray(1000, '0') + "100\r\n");
        const QByteArray saved = ArvaleRun::savedAfterExit(old);
        QVERIFY2(saved.size() < old.size(), saved.left(200).constData());

        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        arvale.writeSettings(old);
        const QString other = arvale.folder() + QStringLiteral("/../other.ini");
        QStringList command{strace,
                            QStringLiteral("-f"),
                            QStringLiteral("-qq"),
                            QStringLiteral("-o"),
                            QStringLiteral("/dev/null"),
                            QStringLiteral("-e"),
                            QStringLiteral("trace=ftruncate"),
                            QStringLiteral("-e"),
                            QStringLiteral("inject=ftruncate:signal=SIGKILL"),
                            arvale.executablePath(),
                            QStringLiteral("/EXIT")};
        if (secondName) {
            QVERIFY(link(bytesOf(arvale.settingsPath()).constData(), bytesOf(other).constData()) ==
                    0);
        } else {
            // Bound by the folder's mode, as any user is.
            QVERIFY(chmod(bytesOf(arvale.folder()).constData(), 0555) == 0);
            const QString passOver = QStringLiteral("-dac_override,-dac_read_search,-fowner");
            command = QStringList{setpriv,  QStringLiteral("--bounding-set"),
                                  passOver, QStringLiteral("--inh-caps"),
                                  passOver, QStringLiteral("--")} +
                      command;
        }

        QProcess traced;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        traced.setProcessEnvironment(environment);
        traced.start(command.takeFirst(), command);
        QVERIFY(traced.waitForFinished(60000));
        // strace ends as its child did.
        QCOMPARE(traced.exitStatus(), QProcess::CrashExit);

        const QByteArray left = arvale.readSettings();
        QCOMPARE(left.size(), old.size());
        QCOMPARE(left.left(saved.size()), saved);
        QCOMPARE(left.mid(saved.size()), QByteArray(old.size() - saved.size(), '\n'));
        // And the next run reads it as the new text: it has nothing to change.
        const ArvaleRun::Result next = arvale.wait(arvale.start({"/EXIT"}));
        QVERIFY2(next.exitCode == 0, next.standardError.constData());
        QCOMPARE(arvale.readSettings(), left);
    }
};

QTEST_GUILESS_MAIN(TestSaveKeeps)
#include "tst_savekeeps.moc"
