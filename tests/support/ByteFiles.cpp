/*
 * Works on files and folders by raw byte path through POSIX calls, and makes awkward ones on
 * request: files that cannot be read normally, and folders nested deeper than one path string can
 * name. Failure comes back as a value, such as false, an empty result or the text "<no file>". The
 * deep folders are built, filled, read and deleted one part at a time, each relative to an open
 * folder descriptor, which avoids the system's limit on path length. Outside Unix the same
 * functions only return their failing or empty results.
 */
#include "ByteFiles.h"

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_UNIX

namespace {

// Takes over fd and closes it on both ways out, so a caller must not close it again. A read error
// drops whatever was read before it.
QByteArray readFd(int fd)
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal can interrupt the call before any byte moves; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return QByteArrayLiteral("<no file>");
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

// Takes over fd, and accepts a negative one so that callers can pass the result of open unchecked.
bool writeFd(int fd, const QByteArray& bytes)
{
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One call may write less than asked: if 4096 of 10000 bytes go out, the next round starts
        // at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += n;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    return ::close(fd) == 0;
}

// Reads errno, so it must be called before anything else can change it. Percent-encoding keeps a
// path with arbitrary bytes printable.
QString failure(const char* what, const QByteArray& path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QString::fromLatin1(path.toPercentEncoding("/")),
             QString::fromLocal8Bit(std::strerror(errno)));
}

// Deletes name below dirFd, depth first. What is already absent counts as deleted, and a symbolic
// link is removed itself, not its target.
bool removeAt(int dirFd, const char* name)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(dirFd, name, 0) == 0;
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Entries can only be removed from a folder with write and search permission, so one of mode
    // 0555 has to be opened up first.
    fchmod(fd, 0700);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    // The names are collected before anything is deleted, because changing a folder during readdir
    // can upset the listing.
    QList<QByteArray> names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            names << entryName;
    }
    bool ok = true;
    // The call stands left of && so that one failure does not stop the remaining entries from
    // being tried.
    for (const QByteArray& entryName : names)
        ok = removeAt(dirfd(dir), entryName.constData()) && ok;
    closedir(dir);
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 && ok;
}

// The folder that holds the last part of `relative`, opened by walking it
// part by part from `base`; the last part in *name.
int openParentBelow(const QByteArray& base, const QByteArray& relative, QByteArray* name)
{
    QList<QByteArray> parts = relative.split('/');
    // Doubled, leading and trailing slashes leave empty parts: "a//b/" becomes "a" and "b", so "a"
    // is opened and "b" goes into *name.
    parts.removeAll(QByteArray());
    if (parts.isEmpty())
        return -1;
    *name = parts.takeLast();
    int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& part : parts) {
        if (fd < 0)
            return -1;
        const int next = openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

} // namespace

QByteArray readBytes(const QByteArray& path)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. The check for a regular file
    // then turns away FIFOs and /dev/zero, which would never reach an end.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return QByteArrayLiteral("<no file>");
    }
    return readFd(fd);
}

bool writeBytes(const QByteArray& path, const QByteArray& bytes, int mode)
{
    // The mode matters only when the file is created, and the umask still applies to it.
    return writeFd(::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(mode)),
                   bytes);
}

QList<QByteArray> folderEntries(const QByteArray& folder)
{
    QList<QByteArray> names;
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    closedir(dir);
    // readdir promises no order; sorting makes lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Content is used by NoPermission alone, and *reason is set only on failure.
bool makeUnreadable(Unreadable kind, const QByteArray& path, const QByteArray& content,
                    QString* reason)
{
    switch (kind) {
    case Unreadable::NoPermission:
        if (!writeBytes(path, content) || chmod(path.constData(), 0) != 0) {
            *reason = failure("cannot make the file of mode 0000", path);
            return false;
        }
        return true;
    case Unreadable::Folder:
        if (mkdir(path.constData(), 0755) != 0) {
            *reason = failure("mkdir", path);
            return false;
        }
        return true;
    case Unreadable::Fifo:
        if (mkfifo(path.constData(), 0644) != 0) {
            *reason = failure("mkfifo", path);
            return false;
        }
        return true;
    case Unreadable::DevZeroLink:
        if (symlink("/dev/zero", path.constData()) != 0) {
            *reason = failure("symlink", path);
            return false;
        }
        return true;
    }
    return false;
}

// Meant for comparing before and after: equal text means same mode, inode, size, times and, up to
// 64 MiB, content. Access time is left out, since reading may change it. lstat describes a link
// itself.
QByteArray fileState(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0)
        return QByteArrayLiteral("<nothing>");
    QByteArray state = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_ino) +
                       ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
                       QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
                       QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ' ' +
                       QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' +
                       QByteArray::number(qint64(st.st_ctim.tv_nsec));
    // A large file is only as large as a test makes it: a sparse one.
    if (S_ISREG(st.st_mode) && st.st_size <= (64 << 20)) {
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        state += fd < 0 ? QByteArrayLiteral(" <unreadable>") : ' ' + readFd(fd);
    }
    return state;
}

// Each level adds 201 bytes, and the result is longer than length: a base of 10 bytes and a length
// of 4096 give 21 levels and 4231 bytes.
QByteArray makeDeepFolder(const QByteArray& base, qsizetype length)
{
    const QByteArray part(200, 'd');
    QByteArray path = base;
    int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd >= 0 && path.size() <= length) {
        // A level that exists already is reused.
        if (mkdirat(fd, part.constData(), 0755) != 0 && errno != EEXIST) {
            ::close(fd);
            return QByteArray();
        }
        const int next = openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += '/' + part;
    }
    if (fd < 0)
        return QByteArray();
    ::close(fd);
    return path;
}

bool writeBytesBelow(const QByteArray& base, const QByteArray& relative, const QByteArray& bytes,
                     int mode)
{
    QByteArray name;
    const int dirFd = openParentBelow(base, relative, &name);
    if (dirFd < 0)
        return false;
    const int fd =
        openat(dirFd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(mode));
    ::close(dirFd);
    return writeFd(fd, bytes);
}

QByteArray readBytesBelow(const QByteArray& base, const QByteArray& relative)
{
    QByteArray name;
    const int dirFd = openParentBelow(base, relative, &name);
    if (dirFd < 0)
        return QByteArrayLiteral("<no file>");
    const int fd = openat(dirFd, name.constData(), O_RDONLY | O_CLOEXEC);
    ::close(dirFd);
    return fd < 0 ? QByteArrayLiteral("<no file>") : readFd(fd);
}

// A relative path starts at the working directory, and a missing one gives true.
bool removeTree(const QByteArray& path)
{
    return removeAt(AT_FDCWD, path.constData());
}

#else

QByteArray readBytes(const QByteArray&)
{
    return QByteArrayLiteral("<no file>");
}
bool writeBytes(const QByteArray&, const QByteArray&, int)
{
    return false;
}
QList<QByteArray> folderEntries(const QByteArray&)
{
    return {};
}
bool makeUnreadable(Unreadable, const QByteArray&, const QByteArray&, QString* reason)
{
    *reason = QStringLiteral("Unix only");
    return false;
}
QByteArray fileState(const QByteArray&)
{
    return QByteArray();
}
QByteArray makeDeepFolder(const QByteArray&, qsizetype)
{
    return QByteArray();
}
bool writeBytesBelow(const QByteArray&, const QByteArray&, const QByteArray&, int)
{
    return false;
}
QByteArray readBytesBelow(const QByteArray&, const QByteArray&)
{
    return QByteArrayLiteral("<no file>");
}
bool removeTree(const QByteArray&)
{
    return false;
}

#endif
