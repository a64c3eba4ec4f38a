#include "FileStorage.h"

#include "FileReadError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <optional>

#include <windows.h>

namespace fs = std::filesystem;

namespace {

// A file's identity whatever name reaches it: its volume and its index there.
struct FileId
{
    DWORD volume = 0;
    DWORD high = 0;
    DWORD low = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> fileIdOf(const fs::path& path)
{
    // Attributes alone, shared every way, a folder too: opening it disturbs no one.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

fs::path folderOf(const fs::path& file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(L".");
}

// Why a settings file is not read, as its error says.
const char kNotRegularFile[] = QT_TRANSLATE_NOOP("Settings", "not a regular file");
const char kTooLarge[] = QT_TRANSLATE_NOOP("Settings", "file too large");

QString nameOf(const fs::path& file)
{
    return QString::fromStdWString(file.native());
}

// The system's words for a failure, without a full stop of their own: the
// error box adds one.
std::string reasonOf(const QFileDevice& file)
{
    QString reason = file.errorString().trimmed();
    while (reason.endsWith(QLatin1Char('.'))) {
        reason.chop(1);
    }
    return reason.toLocal8Bit().toStdString();
}

// Not QSaveFile's own fallback: that one empties the file before a byte of
// the new text is written, so a full disk would leave it cut short.
void writeInPlace(const fs::path& file, const QByteArray& text)
{
    QFile target(nameOf(file));
    if (!target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered) ||
        target.write(text) != text.size() || !target.resize(text.size())) {
        throw FileStorage::writeError(file, reasonOf(target));
    }
}

} // namespace

std::string FileStorage::fullPathText(const fs::path& file)
{
    const QString full = QDir::toNativeSeparators(QFileInfo(nameOf(file)).absoluteFilePath());
    return full.toLocal8Bit().toStdString();
}

std::optional<QByteArray> FileStorage::read(const fs::path& file, const QByteArray& known)
{
    const QString name = nameOf(file);
    QFile source(name);
    if (!source.exists()) {
        return std::nullopt;
    }
    const auto fail = [&file](const QString& reason) {
        return FileReadError(fullPathText(file), reason.toLocal8Bit().toStdString());
    };
    if (!QFileInfo(name).isFile()) {
        throw fail(QCoreApplication::translate("Settings", kNotRegularFile));
    }
    if (!source.open(QIODevice::ReadOnly)) {
        throw fail(source.errorString());
    }
    if (source.size() > kMaxFileSize) {
        throw fail(QCoreApplication::translate("Settings", kTooLarge));
    }
    QByteArray bytes;
    if (!known.isEmpty() && source.size() == known.size()) {
        // Compared a piece at a time: while the file holds what this run
        // knows, those bytes are the answer, and a long file's second copy
        // costs no fresh memory.
        char piece[32768];
        qsizetype used = 0;
        for (;;) {
            const qint64 n = source.read(piece, sizeof piece);
            if (n < 0) {
                throw fail(source.errorString());
            }
            if (n == 0 && used == known.size()) {
                return known;
            }
            if (n == 0 || used + n > known.size() ||
                std::memcmp(piece, known.constData() + used, size_t(n)) != 0) {
                // Not the same: what was read so far starts the copy.
                bytes.append(known.constData(), used).append(piece, qsizetype(n));
                break;
            }
            used += qsizetype(n);
        }
    }
    bytes += source.readAll();
    if (source.error() != QFileDevice::NoError) {
        throw fail(source.errorString());
    }
    if (bytes.size() > kMaxFileSize) {
        throw fail(QCoreApplication::translate("Settings", kTooLarge));
    }
    return bytes;
}

fs::path FileStorage::writtenFile(const fs::path& file)
{
    return file;
}

bool FileStorage::isSameFile(const fs::path& file, const fs::path& other)
{
    const std::optional<FileId> a = fileIdOf(file);
    const std::optional<FileId> b = fileIdOf(other);
    if (a || b) {
        return a && b && *a == *b;
    }
    // Neither is there yet: the same name (in any case) in the same folder.
    const std::optional<FileId> folder = fileIdOf(folderOf(file));
    return folder && folder == fileIdOf(folderOf(other)) &&
           CompareStringOrdinal(file.filename().c_str(), -1, other.filename().c_str(), -1, TRUE) ==
               CSTR_EQUAL;
}

// A new file takes the access its folder gives, as every file saved there
// does: Windows has no umask, and the settings file no mode to match.
void FileStorage::replace(const fs::path& file, const QByteArray& text, const fs::path&)
{
    QSaveFile target(nameOf(file));
    target.setDirectWriteFallback(false);
    // Where the folder forbids the temporary file, the file itself may still be writable.
    if (!target.open(QIODevice::WriteOnly)) {
        writeInPlace(file, text);
        return;
    }
    if (target.write(text) != text.size() || !target.commit()) {
        throw writeError(file, reasonOf(target));
    }
}
