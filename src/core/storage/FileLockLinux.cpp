#include "FileLock.h"

#include "FileStorage.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const char kLockedReason[] = QT_TRANSLATE_NOOP("Settings", "locked by another process");

} // namespace

struct FileLock::Held
{
    int fd = -1;
};

FileLock::FileLock() = default;

FileLock::FileLock(const fs::path& file, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const fs::path target = FileStorage::writtenFile(file);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    for (;;) {
        // The file written, or while there is none its folder, where the
        // first save makes it: nothing of our own beside it to make or remove.
        bool onFile = true;
        int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            onFile = false;
            fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) {
            // Nothing that can be read, so nothing the update can write: it reports that.
            return;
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
                throw FileStorage::writeError(target,
                                              QCoreApplication::translate("Settings", kLockedReason)
                                                  .toLocal8Bit()
                                                  .toStdString());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!locked) {
            ::close(fd);
            return;
        }
        // A save may have renamed a new file over the one we waited on, or
        // made the first one while we held the folder.
        struct stat ours;
        struct stat there;
        const bool found = ::stat(target.c_str(), &there) == 0;
        const bool still = onFile ? found && ::fstat(fd, &ours) == 0 &&
                                        ours.st_dev == there.st_dev && ours.st_ino == there.st_ino
                                  : !found && errno == ENOENT;
        if (still) {
            m_held = std::make_unique<Held>(Held{fd});
            return;
        }
        ::close(fd);
    }
}

FileLock::~FileLock()
{
    if (m_held) {
        ::close(m_held->fd);
    }
}

bool FileLock::isHeld() const
{
    return m_held != nullptr;
}
