#include "VersionText.h"

#include <QCoreApplication>

#include <cstring>

namespace {

constexpr int kVersionBufferSize = 30;

} // namespace

void copyVersionText(const char* value, char* buffer, int size)
{
    if (size <= 0)
        return;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t length = 0;
    while (length < room && value[length] != '\0')
        ++length;
    std::memcpy(buffer, value, length);
    std::memset(buffer + length, 0, room - length);
}

QString versionCaption(const std::filesystem::path& executable)
{
    char buffer[kVersionBufferSize] = {};
    readVersionString(executable, buffer, kVersionBufferSize);
    // The context of the file this text was first written in: both
    // translation files hold it there.
    return QCoreApplication::translate("AppInfo", "Ver:") + QString::fromLocal8Bit(buffer);
}

QByteArray versionLine()
{
    return QByteArrayLiteral("Arvale " ARVALE_VERSION_TEXT);
}
