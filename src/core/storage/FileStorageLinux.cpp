#include "FileStorage.h"

#include "FileReadError.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Why a settings file is not read, as its error says.
const char kNotRegularFile[] = QT_TRANSLATE_NOOP("Settings", "not a regular file");
const char kTooLarge[] = QT_TRANSLATE_NOOP("Settings", "file too large");
const char kProtectedLink[] =
    QT_TRANSLATE_NOOP("Settings", "a symbolic link of another user in a shared folder");

// Closes the descriptor it was given when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now; false when the close reports a failed write.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, qint64 size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

std::string temporaryName(const fs::path& target)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target.native() + '.';
    for (int i = 0; i < 6; ++i) {
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    }
    return name;
}

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A new file in the folder of `target` that has no name yet (O_TMPFILE), so
// that a save cut short leaves nothing behind; -1 where the filesystem has
// no such files, or the folder forbids new ones.
int createUnnamed(const fs::path& target, mode_t mode)
{
    return ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// Gives the unnamed file a name beside `target`, to be renamed over it.
bool nameUnnamed(int fd, const fs::path& target, std::string* name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = temporaryName(target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name->c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        // Without /proc, by the descriptor itself (which takes privilege).
        if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name->c_str(), AT_EMPTY_PATH) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    name->clear();
    return false;
}

// A new file beside `target`, named after it, that no one else has opened.
int createNamed(const fs::path& target, mode_t mode, std::string* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = temporaryName(target);
        const int fd =
            ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// The folder's entry for the new file reaches the disk with it. The file is
// in place by then, so a folder that cannot be synced fails nothing.
void syncFolderOf(const fs::path& file)
{
    const int fd = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::runtime_error systemError(const fs::path& file, int error)
{
    return FileStorage::writeError(file, std::strerror(error));
}

// Not a rewrite that empties the file first: a full disk would leave it cut
// short. The room for a longer text is taken first, as line ends after the
// old text (a reader skips empty lines; fallocate is no help where the
// filesystem lacks it), and given back on refusal: the old bytes stay. A
// shorter text is followed by line ends over the rest of the old one until
// it is synced and the file cut, so a crash past the write leaves the new
// text. NUL bytes would not do: a reader takes them as part of a line.
void writeInPlace(const fs::path& target, const QByteArray& text)
{
    Descriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        throw systemError(target, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        throw FileStorage::writeError(target, localMessage("Settings", kNotRegularFile));
    }
    const qint64 oldSize = st.st_size;
    const qint64 newSize = text.size();
    if (newSize > oldSize) {
        const QByteArray room(newSize - oldSize, '\n');
        if (!writeAll(fd.get(), room.constData(), room.size(), off_t(oldSize)) ||
            ::fsync(fd.get()) != 0) {
            const int error = errno;
            if (::ftruncate(fd.get(), off_t(oldSize)) == 0) {
                ::fsync(fd.get());
            }
            throw systemError(target, error);
        }
    }
    QByteArray bytes = text;
    if (oldSize > newSize) {
        bytes.append(QByteArray(oldSize - newSize, '\n'));
    }
    if (!writeAll(fd.get(), bytes.constData(), bytes.size(), 0) || ::fsync(fd.get()) != 0 ||
        (oldSize > newSize &&
         (::ftruncate(fd.get(), off_t(newSize)) != 0 || ::fsync(fd.get()) != 0))) {
        throw systemError(target, errno);
    }
    if (!fd.close()) {
        throw systemError(target, errno);
    }
}

// The extended attributes of a file (its ACL among them), by name; nothing
// where the filesystem keeps none. False when they cannot be read.
bool attributesOf(const fs::path& file, int fd, std::vector<std::string>* names)
{
    for (;;) {
        const ssize_t size =
            fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(file.c_str(), nullptr, 0);
        if (size < 0) {
            return errno == ENOTSUP;
        }
        std::string list(size_t(size), '\0');
        const ssize_t n = fd >= 0 ? ::flistxattr(fd, list.data(), list.size())
                                  : ::listxattr(file.c_str(), list.data(), list.size());
        if (n < 0 && errno == ERANGE) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        names->clear();
        for (size_t at = 0; at < size_t(n);) {
            const size_t end = list.find('\0', at);
            names->push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
}

// Gives the new file what the old one is besides its bytes: owner, group,
// extended attributes (an ACL among them) and mode. False where any of it
// cannot be had, as for a member of the file's group who does not own it.
bool takeOverIdentity(int fd, const fs::path& old, const struct stat& st)
{
    struct stat now;
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) &&
        ::fchown(fd, st.st_uid, st.st_gid) != 0) {
        return false;
    }
    std::vector<std::string> wanted;
    std::vector<std::string> inherited;
    if (!attributesOf(old, -1, &wanted) || !attributesOf(old, fd, &inherited)) {
        return false;
    }
    // Those the folder gave the new file (a default ACL) and the old one lacks.
    for (const std::string& name : inherited) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(fd, name.c_str()) != 0) {
            return false;
        }
    }
    for (const std::string& name : wanted) {
        const ssize_t size = ::getxattr(old.c_str(), name.c_str(), nullptr, 0);
        std::string value(size_t(std::max<ssize_t>(size, 0)), '\0');
        if (size < 0 || ::getxattr(old.c_str(), name.c_str(), value.data(), value.size()) != size ||
            ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) {
            return false;
        }
    }
    // After the owner (a change of owner clears set-id bits) and the ACL (the
    // mode's group bits are its mask).
    if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) {
        return false;
    }
    return now.st_uid == st.st_uid && now.st_gid == st.st_gid &&
           (now.st_mode & 07777) == (st.st_mode & 07777);
}

// The mode of a new file that none may read who may not read `model`: the
// owner's read and write, and a class's read and write only where `model`
// lets that class read. The owner's alone while there is no such file.
mode_t newModeLike(const fs::path& model)
{
    struct stat st;
    mode_t mode = S_IRUSR | S_IWUSR;
    if (::stat(model.c_str(), &st) == 0) {
        if (st.st_mode & S_IRGRP) {
            mode |= S_IRGRP | S_IWGRP;
        }
        if (st.st_mode & S_IROTH) {
            mode |= S_IROTH | S_IWOTH;
        }
    }
    return mode;
}

// A link the kernel's protected_symlinks would not follow for this process:
// in a sticky folder anyone may write to (/tmp), owned neither by the one who
// follows it nor by the folder's owner. Whatever the system's setting, since
// a link read here is followed by us, not by the kernel.
bool isProtectedLink(const fs::path& link, const struct stat& st)
{
    if (st.st_uid == ::geteuid()) {
        return false;
    }
    struct stat folder;
    if (::stat(folderOf(link).c_str(), &folder) != 0) {
        return false; // nothing can be written there either
    }
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) == shared && folder.st_uid != st.st_uid;
}

// The file a write through `path` changes; `refused` is the first link on the
// way that is not followed (see isProtectedLink), which is then the answer.
fs::path followLinks(const fs::path& path, fs::path* refused)
{
    fs::path file = path;
    refused->clear();
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return file;
        }
        if (isProtectedLink(file, st)) {
            *refused = file;
            return file;
        }
        std::string target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1, '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            return file;
        }
        target.resize(static_cast<size_t>(n));
        const fs::path next(target);
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return file; // a loop of links: the writes below fail on it
}

} // namespace

fs::path FileStorage::writtenFile(const fs::path& path)
{
    fs::path refused;
    return followLinks(path, &refused);
}

bool FileStorage::isSameFile(const fs::path& file, const fs::path& other)
{
    const fs::path a = writtenFile(file);
    const fs::path b = writtenFile(other);
    struct stat sa;
    struct stat sb;
    const bool hasA = ::stat(a.c_str(), &sa) == 0;
    const bool hasB = ::stat(b.c_str(), &sb) == 0;
    if (hasA || hasB) {
        return hasA && hasB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
    // Neither is there yet: the write through one would make the other.
    return a.filename() == b.filename() && ::stat(folderOf(a).c_str(), &sa) == 0 &&
           ::stat(folderOf(b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string FileStorage::fullPathText(const fs::path& file)
{
    fs::path full = file;
    if (file.is_relative()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        if (!error) {
            full = current / file;
        }
    }
    return full.lexically_normal().native();
}

std::optional<QByteArray> FileStorage::read(const fs::path& file, const QByteArray& known)
{
    // Without blocking: a FIFO's open would wait for a writer for ever.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto fail = [&file](const char* reason) {
        return FileReadError(fullPathText(file), reason);
    };
    if (fd.get() < 0) {
        const int error = errno;
        // Nothing by that name, or a link to nothing: no file yet.
        if (error == ENOENT || error == ENOTDIR) {
            return std::nullopt;
        }
        throw fail(std::strerror(error));
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        throw fail(std::strerror(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        throw fail(std::strerror(EISDIR));
    }
    // A device such as /dev/zero never ends; a socket or FIFO may never answer.
    if (!S_ISREG(st.st_mode)) {
        throw fail(localMessage("Settings", kNotRegularFile).c_str());
    }
    if (st.st_size > kMaxFileSize) {
        throw fail(localMessage("Settings", kTooLarge).c_str());
    }

    QByteArray bytes;
    qsizetype used = 0;
    if (!known.isEmpty() && st.st_size == known.size()) {
        // Compared a piece at a time: while the file holds what this run
        // knows, those bytes are the answer, and a long file's second copy
        // costs no fresh memory.
        char piece[32768];
        for (;;) {
            const ssize_t n = ::read(fd.get(), piece, sizeof piece);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw fail(std::strerror(errno));
            }
            if (n == 0 && used == known.size()) {
                return known;
            }
            if (n == 0 || used + n > known.size() ||
                std::memcmp(piece, known.constData() + used, size_t(n)) != 0) {
                // Not the same: what was read so far starts the copy.
                bytes.reserve(qsizetype(st.st_size) + 1);
                bytes.append(known.constData(), used).append(piece, n);
                used += n;
                if (n == 0) {
                    return bytes;
                }
                break;
            }
            used += n;
        }
    }
    // The size is only a first guess (a file may grow, or claim 0 as /proc
    // does): the bound holds for what is read.
    if (bytes.isNull()) {
        bytes = QByteArray(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    } else {
        bytes.resize(std::max(used + 1, bytes.capacity()));
    }
    for (;;) {
        if (used == bytes.size()) {
            if (used > kMaxFileSize) {
                throw fail(localMessage("Settings", kTooLarge).c_str());
            }
            bytes.resize(
                qsizetype(std::min<qint64>(std::max<qint64>(used * 2, 65536), kMaxFileSize + 1)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw fail(std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        used += n;
    }
    bytes.resize(used);
    return bytes;
}

void FileStorage::replace(const fs::path& file, const QByteArray& text, const fs::path& readableAs)
{
    fs::path refused;
    const fs::path target = followLinks(file, &refused);
    if (!refused.empty()) {
        throw writeError(refused, localMessage("Settings", kProtectedLink));
    }
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        throw writeError(target, localMessage("Settings", kNotRegularFile));
    }
    // A file that may not be written is not replaced either.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        throw systemError(target, errno);
    }
    // A new file would take only one of its names.
    if (exists && old.st_nlink > 1) {
        writeInPlace(target, text);
        return;
    }

    // Private until it is what the old file is; a new file gets the umask's,
    // within what `readableAs` allows.
    const mode_t mode = exists ? 0600 : readableAs.empty() ? 0666 : newModeLike(readableAs);
    const auto written = [&](int fd) {
        return writeAll(fd, text.constData(), text.size(), 0) && ::fsync(fd) == 0;
    };
    std::string temporary;
    const auto fail = [&](int error) {
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        return systemError(target, error);
    };
    const int unnamed = createUnnamed(target, mode);
    Descriptor fd(unnamed >= 0 ? unnamed : createNamed(target, mode, &temporary));
    if (fd.get() < 0) {
        // The folder forbids new files; the file itself may still be writable.
        if (!exists) {
            throw systemError(target, errno);
        }
        writeInPlace(target, text);
        return;
    }
    if (exists && !takeOverIdentity(fd.get(), target, old)) {
        // Then only the file itself keeps its owner, group and attributes.
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        fd.close();
        writeInPlace(target, text);
        return;
    }
    if (!written(fd.get())) {
        throw fail(errno);
    }
    if (unnamed >= 0 && !nameUnnamed(fd.get(), target, &temporary)) {
        // No way to name it here: a named file from the start instead.
        fd.close();
        Descriptor named(createNamed(target, mode, &temporary));
        if (named.get() < 0) {
            throw fail(errno);
        }
        if ((exists && !takeOverIdentity(named.get(), target, old)) || !written(named.get()) ||
            !named.close()) {
            throw fail(errno);
        }
    }
    if ((fd.get() >= 0 && !fd.close()) || ::rename(temporary.c_str(), target.c_str()) != 0) {
        throw fail(errno);
    }
    syncFolderOf(target);
}
