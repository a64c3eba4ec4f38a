#include "ProfileStorage.h"

#include "SettingsReadError.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

// The file that a write through `file` changes: a symbolic link is followed
// to what it names, existing or not, so the link itself stays.
fs::path finalTarget(fs::path file)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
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
// that a save cut short leaves nothing behind; -1 where the system or the
// filesystem has no such files, or the folder forbids new ones.
int createUnnamed(const fs::path& target, mode_t mode)
{
#ifdef O_TMPFILE
    return ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    Q_UNUSED(target);
    Q_UNUSED(mode);
    return -1;
#endif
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

// Not a rewrite that empties the file first: a full disk would leave it cut
// short. The room for the whole text is taken first, and a refusal leaves
// the old text.
bool writeInPlace(const fs::path& target, const QByteArray& text)
{
    Descriptor fd(::open(target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
#ifdef Q_OS_LINUX
    if (text.size() > st.st_size &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(text.size())) != 0 &&
        errno != EOPNOTSUPP) {
        return false;
    }
#endif
    return writeAll(fd.get(), text.constData(), text.size(), 0) &&
           ::ftruncate(fd.get(), off_t(text.size())) == 0 && ::fsync(fd.get()) == 0 && fd.close();
}

} // namespace

std::string ProfileStorage::fullPathText(const fs::path& file)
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

std::optional<QByteArray> ProfileStorage::read(const fs::path& file)
{
    // Without blocking: a FIFO's open would wait for a writer for ever.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const auto fail = [&file](const char* reason) {
        return SettingsReadError(fullPathText(file), reason);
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
        throw fail("not a regular file");
    }
    if (st.st_size > kMaxFileSize) {
        throw fail("file too large");
    }

    // The size is only a first guess (a file may grow, or claim 0 as /proc
    // does): the bound holds for what is read.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (used > kMaxFileSize) {
                throw fail("file too large");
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

bool ProfileStorage::replace(const fs::path& file, const QByteArray& text)
{
    const fs::path target = finalTarget(file);
    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A file that may not be written is not replaced either.
    if (exists &&
        (!S_ISREG(old.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
        return false;
    }

    // Private until it has the old file's permissions; a new file gets the umask's.
    const mode_t mode = exists ? 0600 : 0666;
    const auto written = [&](int fd) {
        if (exists) {
            ::fchmod(fd, old.st_mode & 0777);
        }
        return writeAll(fd, text.constData(), text.size(), 0) && ::fsync(fd) == 0;
    };
    std::string temporary;
    const int unnamed = createUnnamed(target, mode);
    Descriptor fd(unnamed >= 0 ? unnamed : createNamed(target, mode, &temporary));
    if (fd.get() < 0) {
        // The folder forbids new files; the file itself may still be writable.
        return writeInPlace(target, text);
    }
    bool ok = written(fd.get());
    if (ok && unnamed >= 0 && !nameUnnamed(fd.get(), target, &temporary)) {
        // No way to name it here: a named file from the start instead.
        fd.close();
        Descriptor named(createNamed(target, mode, &temporary));
        ok = named.get() >= 0 && written(named.get()) && named.close();
    }
    if (!ok || (fd.get() >= 0 && !fd.close()) || ::rename(temporary.c_str(), target.c_str()) != 0) {
        if (!temporary.empty()) {
            ::unlink(temporary.c_str());
        }
        return false;
    }
    syncFolderOf(target);
    return true;
}
