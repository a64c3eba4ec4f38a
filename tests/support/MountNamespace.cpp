/*
 * Lets a test change what it sees of the file system by mounting over folders, without the rest of
 * the system noticing. EnterPrivateMounts comes first, then MountReadOnly or MountTmpfs, each
 * undone by Unmount. Failures are worded by SystemFailure from errno, so it has to be called
 * directly after the failed call. Outside Linux each of the mount calls returns false.
 */
#include "MountNamespace.h"

#ifdef Q_OS_LINUX
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <utility>
#endif

#ifdef Q_OS_LINUX

QString SystemFailure(const char* what, const QString& path)
{
    // Saved first, because building the text allocates and may change errno.
    const int error = errno;
    QString text = QString::fromLatin1(what);
    if (!path.isEmpty())
        text += QLatin1Char(' ') + path;
    return text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

bool EnterPrivateMounts(QString* reason)
{
    if (unshare(CLONE_NEWNS) != 0) {
        *reason = SystemFailure("unshare of the mount namespace");
        return false;
    }
    // Without this a mount made here could reach the mount namespace we came from.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *reason = SystemFailure("cannot make the mounts private");
        return false;
    }
    return true;
}

bool MountReadOnly(const QString& folder, QString* reason)
{
    const QByteArray path = QFile::encodeName(folder);
    // A bind mount ignores MS_RDONLY when it is made, so read-only takes a second step, the
    // remount below.
    if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        *reason = SystemFailure("cannot bind", folder);
        return false;
    }
    // In a user namespace the flags the mount came with are locked: a remount
    // that dropped one would be refused, so they are all asked for again.
    struct statvfs fs;
    if (statvfs(path.constData(), &fs) != 0) {
        *reason = SystemFailure("statvfs", folder);
        // The reason is already written, so an errno changed by Unmount does no harm to it. The
        // half-made bind must not stay behind.
        Unmount(folder);
        return false;
    }
    unsigned long flags = MS_BIND | MS_REMOUNT | MS_RDONLY;
    const std::pair<unsigned long, unsigned long> kept[] = {
        {ST_NOSUID, MS_NOSUID},   {ST_NODEV, MS_NODEV},           {ST_NOEXEC, MS_NOEXEC},
        {ST_NOATIME, MS_NOATIME}, {ST_NODIRATIME, MS_NODIRATIME}, {ST_RELATIME, MS_RELATIME}};
    // statvfs reports ST_ flags while mount takes MS_ ones, hence the pairs. A folder on a
    // nosuid,nodev mount adds MS_NOSUID and MS_NODEV to the three flags above.
    for (const auto& [st, ms] : kept) {
        if (fs.f_flag & st)
            flags |= ms;
    }
    if (mount(nullptr, path.constData(), nullptr, flags, nullptr) != 0) {
        *reason = SystemFailure("cannot make read-only", folder);
        Unmount(folder);
        return false;
    }
    return true;
}

bool MountTmpfs(const QString& folder, qint64 bytes, QString* reason)
{
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.constData()) != 0) {
        *reason = SystemFailure("cannot mount a tmpfs on", folder);
        return false;
    }
    return true;
}

bool Unmount(const QString& folder)
{
    // MNT_DETACH takes the mount out of the tree at once even while files on it are open.
    return umount2(QFile::encodeName(folder).constData(), MNT_DETACH) == 0;
}

#else

bool EnterPrivateMounts(QString* reason)
{
    *reason = QStringLiteral("mount namespaces need Linux");
    return false;
}

bool MountReadOnly(const QString&, QString* reason)
{
    *reason = QStringLiteral("mount namespaces need Linux");
    return false;
}

bool MountTmpfs(const QString&, qint64, QString* reason)
{
    *reason = QStringLiteral("mount namespaces need Linux");
    return false;
}

bool Unmount(const QString&)
{
    return false;
}

#endif
