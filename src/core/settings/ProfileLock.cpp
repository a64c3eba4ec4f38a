#include "ProfileLock.h"

#include "ProfileStorage.h"

#ifdef Q_OS_WIN
#include <QLockFile>
#include <QString>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

const char* const kLockedReason = "locked by another process";

fs::path lockFileOf(const fs::path& file)
{
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

} // namespace

ProfileLock::ProfileLock() = default;

#ifdef Q_OS_WIN

ProfileLock::ProfileLock(const fs::path& file, std::chrono::milliseconds wait)
{
    // No folder, no lock file: the save fails on its own, without a warning
    // from QLockFile first.
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(L".");
    if (!fs::is_directory(folder, error))
        return;
    auto lock = std::make_unique<QLockFile>(QString::fromStdWString(lockFileOf(file).native()));
    if (lock->tryLock(int(wait.count()))) {
        m_lockFile = std::move(lock);
    } else if (lock->error() == QLockFile::LockFailedError) {
        throw ProfileStorage::writeError(file, kLockedReason);
    }
    // Otherwise no lock file can be made there, nor any temporary file.
}

ProfileLock::~ProfileLock() = default;

bool ProfileLock::isHeld() const
{
    return m_lockFile != nullptr;
}

#else

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

ProfileLock::ProfileLock(const fs::path& file, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const fs::path lockFile = lockFileOf(file);
    for (;;) {
        fs::path held = lockFile;
        // Never through a link: the lock file is ours to remove.
        int fd = ::open(held.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) {
            held.clear();
            fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) {
                return;
            }
        }
        bool locked = true;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                // A filesystem without locks: the save goes on as it would without them.
                locked = false;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                throw ProfileStorage::writeError(file, kLockedReason);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        // The holder before us may have removed the file we waited on, or a
        // save may have renamed a new settings file over the one we locked.
        struct stat ours;
        struct stat there;
        const int found =
            held.empty() ? ::stat(file.c_str(), &there) : ::lstat(held.c_str(), &there);
        if (::fstat(fd, &ours) == 0 && found == 0 && sameFile(ours, there)) {
            m_fd = fd;
            m_lockFile = held;
            return;
        }
        ::close(fd);
    }
}

ProfileLock::~ProfileLock()
{
    if (m_fd < 0) {
        return;
    }
    // Removed while still held: whoever waits on it then finds it gone and starts again.
    if (!m_lockFile.empty()) {
        ::unlink(m_lockFile.c_str());
    }
    ::close(m_fd);
}

bool ProfileLock::isHeld() const
{
    return m_fd >= 0;
}

#endif
