#include "ProfileLock.h"

#include "ProfileStorage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char* const kLockedReason = "locked by another process";

fs::path lockFileOf(const fs::path& file)
{
    fs::path lock = file;
    lock += ".lock";
    return lock;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

struct ProfileLock::Held
{
    int fd = -1;
    fs::path lockFile; // removed on release; empty when the file itself is held
};

ProfileLock::ProfileLock() = default;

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
            m_held = std::make_unique<Held>(Held{fd, held});
            return;
        }
        ::close(fd);
    }
}

ProfileLock::~ProfileLock()
{
    if (!m_held) {
        return;
    }
    // Removed while still held: whoever waits on it then finds it gone and starts again.
    if (!m_held->lockFile.empty()) {
        ::unlink(m_held->lockFile.c_str());
    }
    ::close(m_held->fd);
}

bool ProfileLock::isHeld() const
{
    return m_held != nullptr;
}
