// The real executable's save at exit where the disk refuses it: a read-only
// folder, a folder that forbids new files, a full filesystem (also one
// without fallocate). The settings
// file must then hold the old bytes or the new ones, whole, and a failure
// must name the file and end the run with status 1.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"
#include "MountNamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

bool g_mounts = false;
QString g_whyNot;

// A list without check marks and a [Last] without the window position: the
// save at exit adds both, so it must write.
QByteArray oldSettings(int entries)
{
    QList<QByteArray> macList;
    for (int i = 0; i < entries; ++i)
        macList << QByteArray::number(0x001122000000LL + i, 16).toUpper().rightJustified(12, '0') +
                       "=Machine " + QByteArray::number(i);
    return loopbackSettings(macList);
}

QByteArray failureLine(const ArvaleRun& arvale, int error)
{
    return "Arvale: Unable to write to " + QFile::encodeName(arvale.settingsPath()) + ": " +
           strerror(error) + ".\n";
}

QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden,
                                  QDir::Name);
}

ino_t inodeOf(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Writes until the filesystem refuses, then gives back `room` bytes.
bool fillLeaving(const QString& path, qint64 room, QString* reason)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        *reason = QStringLiteral("cannot create the filler");
        return false;
    }
    const QByteArray chunk(4096, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t n = write(fd, chunk.constData(), size_t(chunk.size()));
        if (n <= 0) {
            if (n < 0 && errno != ENOSPC) {
                *reason = QStringLiteral("filler: %1").arg(QString::fromLocal8Bit(strerror(errno)));
                close(fd);
                return false;
            }
            break;
        }
        size += n;
    }
    const bool ok = size >= room && ftruncate(fd, size - room) == 0;
    close(fd);
    if (!ok)
        *reason = QStringLiteral("cannot give back %1 bytes").arg(room);
    return ok;
}

// Runs a tool to its end; false with what it said when it fails.
bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool ok = process.waitForFinished(60000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return ok;
}

qint64 freeBytes(const QString& folder)
{
    struct statvfs fs;
    if (statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

} // namespace

class TestSaveFaults : public QObject
{
    Q_OBJECT

    QByteArray m_old;
    QByteArray m_new;

    // The end the row expects: the new bytes (in the same file when written in
    // place), or exit 1, the error naming the full path and the reason, and the old bytes.
    void checkEnd(const ArvaleRun& arvale, const ArvaleRun::Result& result, bool saved,
                  bool inPlace, ino_t inode, int error = ENOSPC) const
    {
        QVERIFY(result.finished);
        QVERIFY2(!result.crashed, result.standardError.constData());
        if (saved) {
            QCOMPARE(result.exitCode, 0);
            QVERIFY2(!result.standardError.contains("Unable"), result.standardError.constData());
            QCOMPARE(arvale.readSettings(), m_new);
            if (inPlace)
                QCOMPARE(inodeOf(arvale.settingsPath()), inode);
        } else {
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(result.standardError.contains(failureLine(arvale, error)),
                     result.standardError.constData());
            QCOMPARE(arvale.readSettings(), m_old);
        }
    }

public:
    // Namespaces can only be entered while the process has one thread.
    static void initMain()
    {
        // Nothing here sends; the user namespace that comes with the network
        // one is what lets a user who is not root mount.
        g_mounts = EnterLoopbackNamespace(&g_whyNot) && EnterPrivateMounts(&g_whyNot);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ArvaleRun probe;
        QVERIFY2(probe.isValid(), "the executable could not be copied");
        m_old = oldSettings(4000);
        m_new = ArvaleRun::savedAfterExit(m_old);
        QVERIFY(m_new != m_old);
        // Both are far larger than a page, so a partial write is possible.
        QVERIFY(m_new.size() > m_old.size() && m_old.size() > 65536);
    }

    // Rows without a mount are bound by permission bits, as any user is:
    // even as root, the program runs without the capabilities that pass over them.
    void readOnlyFolder_data()
    {
        QTest::addColumn<bool>("mountReadOnly");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("error"); // the reason of the failure

        QTest::newRow("read-only mount") << true << 0755 << 0644 << false << EROFS;
        // No temporary file can be made: the file is written in place.
        QTest::newRow("folder 0555, file writable") << false << 0555 << 0644 << true << 0;
        QTest::newRow("folder 0555, file 0444") << false << 0555 << 0444 << false << EACCES;
    }

    void readOnlyFolder()
    {
        QFETCH(bool, mountReadOnly);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QFETCH(bool, saved);
        QFETCH(int, error);
        if (mountReadOnly && !g_mounts)
            QSKIP(qPrintable(QStringLiteral("no mounts of our own: ") + g_whyNot));

        // Standard error is caught outside the program's folder.
        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        const QString folder = arvale.folder();
        arvale.writeSettings(m_old);
        const ino_t inode = inodeOf(arvale.settingsPath());
        QVERIFY(chmod(QFile::encodeName(arvale.settingsPath()).constData(), mode_t(fileMode)) == 0);
        QVERIFY(chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        const auto restore = qScopeGuard([&] {
            if (mountReadOnly)
                Unmount(folder);
            chmod(QFile::encodeName(folder).constData(), 0700);
        });
        QString reason;
        if (mountReadOnly)
            QVERIFY2(MountReadOnly(folder, &reason), qPrintable(reason));
        arvale.setBoundByPermissions(!mountReadOnly);

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        // Saved only in place: no temporary file can take the name.
        checkEnd(arvale, result, saved, true, inode, error);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(folderEntries(folder),
                 (QStringList{QStringLiteral("Arvale"), QStringLiteral("Arvale.ini")}));
    }

    // The executable lies on a small tmpfs of its own, beside its settings
    // file and a filler that leaves `room` bytes free. In place: the folder
    // forbids the temporary file, so the file itself is rewritten.
    void fullFilesystem_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<bool>("saved");
        const qint64 half = (m_new.size() / 2) & ~4095;
        const qint64 all = (m_new.size() + 8192) & ~4095;
        QTest::newRow("no room at all") << qint64(0) << false << false;
        QTest::newRow("room for half the new file") << half << false << false;
        QTest::newRow("room for the new file") << all << false << true;
        QTest::newRow("in place, no room at all") << qint64(0) << true << false;
        QTest::newRow("in place, room for the new file") << all << true << true;
    }

    void fullFilesystem()
    {
        QFETCH(qint64, room);
        QFETCH(bool, inPlace);
        QFETCH(bool, saved);
        if (!g_mounts)
            QSKIP(qPrintable(QStringLiteral("no mounts of our own: ") + g_whyNot));

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString disk = base.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(disk));
        const qint64 executable = QFileInfo(QStringLiteral(ARVALE_EXECUTABLE)).size();
        QVERIFY(executable > 0);
        QString reason;
        QVERIFY2(MountTmpfs(disk, executable + m_old.size() + room + (1 << 20), &reason),
                 qPrintable(reason));
        const auto unmount = qScopeGuard([&] { Unmount(disk); });

        ArvaleRun arvale(QStringLiteral("Arvale"), disk);
        QVERIFY(arvale.isValid());
        arvale.writeSettings(m_old);
        const ino_t inode = inodeOf(arvale.settingsPath());
        QVERIFY2(fillLeaving(QDir(disk).filePath(QStringLiteral("filler")), room, &reason),
                 qPrintable(reason));
        const qint64 free = freeBytes(disk);
        // In place, the old file's own space is reused.
        const qint64 needed = inPlace ? m_new.size() - (m_old.size() & ~4095) : m_new.size();
        QVERIFY2(saved == (free >= needed), qPrintable(QString::number(free)));
        if (inPlace) {
            QVERIFY(chmod(QFile::encodeName(disk).constData(), 0555) == 0);
            arvale.setBoundByPermissions(true);
        }

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        checkEnd(arvale, result, saved, inPlace, inode);
        if (QTest::currentTestFailed())
            return;
        // No temporary file stays behind to hold the space.
        QCOMPARE(folderEntries(disk),
                 (QStringList{QStringLiteral("Arvale"), QStringLiteral("Arvale.ini"),
                              QStringLiteral("filler")}));
    }

    // A filesystem without fallocate (ext2, through the ext4 driver), full
    // to its last block, under a folder that takes no new file: the room
    // for the longer text is asked for before a byte of the old one
    // changes, and the refusal leaves the file as it was.
    void fullFilesystemWithoutFallocate()
    {
        if (!g_mounts)
            QSKIP(qPrintable(QStringLiteral("no mounts of our own: ") + g_whyNot));
        const QStringList sbin{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext2"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext2"), sbin);
        if (mkfs.isEmpty())
            QSKIP("no mkfs.ext2 (package e2fsprogs)");
        if (!QFileInfo::exists(QStringLiteral("/dev/loop-control")))
            QSKIP("no loop devices here");

        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString image = base.filePath(QStringLiteral("ext2.img"));
        const QString disk = base.filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkdir(disk));
        const qint64 executable = QFileInfo(QStringLiteral(ARVALE_EXECUTABLE)).size();
        {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(executable + (8 << 20)));
        }
        // No blocks kept for root, who writes the filler.
        QVERIFY(runTool(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                               QStringLiteral("0"), image}));
        QString why;
        if (!runTool(QStringLiteral("mount"),
                     {QStringLiteral("-t"), QStringLiteral("ext2"), QStringLiteral("-o"),
                      QStringLiteral("loop"), image, disk},
                     &why))
            QSKIP(qPrintable(QStringLiteral("cannot mount a loop device here: ") + why));
        const auto unmount = qScopeGuard([&] {
            chmod(QFile::encodeName(disk).constData(), 0755);
            Unmount(disk);
        });

        ArvaleRun arvale(QStringLiteral("Arvale"), disk);
        QVERIFY(arvale.isValid());
        arvale.writeSettings(m_old);
        const ino_t inode = inodeOf(arvale.settingsPath());
        QString reason;
        QVERIFY2(fillLeaving(QDir(disk).filePath(QStringLiteral("filler")), 0, &reason),
                 qPrintable(reason));
        QVERIFY(chmod(QFile::encodeName(disk).constData(), 0555) == 0);
        arvale.setBoundByPermissions(true);

        const ArvaleRun::Result result = arvale.wait(arvale.start({"/EXIT"}));
        checkEnd(arvale, result, false, true, inode, ENOSPC);
        QCOMPARE(inodeOf(arvale.settingsPath()), inode);
    }
};

QTEST_GUILESS_MAIN(TestSaveFaults)
#include "tst_savefaults.moc"
