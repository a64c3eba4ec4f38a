#include "FileLock.h"

#include "FileStorage.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QString>

namespace fs = std::filesystem;

struct FileLock::Held
{
    explicit Held(const QString& name) : file(name) {}
    QLockFile file;
};

FileLock::FileLock() = default;

FileLock::FileLock(const fs::path& file, std::chrono::milliseconds wait)
{
    // No folder, no lock file: the save fails on its own, without a warning
    // from QLockFile first.
    std::error_code error;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(L".");
    if (!fs::is_directory(folder, error))
        return;
    fs::path lockFile = file;
    lockFile += ".lock";
    auto held = std::make_unique<Held>(QString::fromStdWString(lockFile.native()));
    if (held->file.tryLock(int(wait.count()))) {
        m_held = std::move(held);
    } else if (held->file.error() == QLockFile::LockFailedError) {
        throw FileStorage::writeError(
            file, QCoreApplication::translate("Settings", "locked by another process")
                      .toLocal8Bit()
                      .toStdString());
    }
    // Otherwise no lock file can be made there, nor any temporary file.
}

FileLock::~FileLock() = default;

bool FileLock::isHeld() const
{
    return m_held != nullptr;
}
