#include "ProfileStorage.h"

#include "SettingsReadError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fs = std::filesystem;

namespace {

QString nameOf(const fs::path& file)
{
    return QString::fromStdWString(file.native());
}

// Not QSaveFile's own fallback: that one empties the file before a byte of
// the new text is written, so a full disk would leave it cut short.
bool writeInPlace(const QString& name, const QByteArray& text)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        return false;
    }
    return file.write(text) == text.size() && file.resize(text.size());
}

} // namespace

std::string ProfileStorage::fullPathText(const fs::path& file)
{
    const QString full = QDir::toNativeSeparators(QFileInfo(nameOf(file)).absoluteFilePath());
    return full.toLocal8Bit().toStdString();
}

std::optional<QByteArray> ProfileStorage::read(const fs::path& file)
{
    const QString name = nameOf(file);
    QFile source(name);
    if (!source.exists()) {
        return std::nullopt;
    }
    const auto fail = [&file](const QString& reason) {
        return SettingsReadError(fullPathText(file), reason.toLocal8Bit().toStdString());
    };
    if (!QFileInfo(name).isFile()) {
        throw fail(QStringLiteral("not a regular file"));
    }
    if (!source.open(QIODevice::ReadOnly)) {
        throw fail(source.errorString());
    }
    if (source.size() > kMaxFileSize) {
        throw fail(QStringLiteral("file too large"));
    }
    QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
        throw fail(source.errorString());
    }
    if (bytes.size() > kMaxFileSize) {
        throw fail(QStringLiteral("file too large"));
    }
    return bytes;
}

bool ProfileStorage::replace(const fs::path& file, const QByteArray& text)
{
    const QString name = nameOf(file);
    QSaveFile target(name);
    target.setDirectWriteFallback(false);
    // Where the folder forbids the temporary file, the file itself may still be writable.
    if (!target.open(QIODevice::WriteOnly)) {
        return writeInPlace(name, text);
    }
    return target.write(text) == text.size() && target.commit();
}
