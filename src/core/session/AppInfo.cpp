/*
 * Builds the title, error and version texts. The version bytes come from readVersionString, whose
 * platform variants share copyVersionText.
 */
#include "AppInfo.h"

#include "core/ApplicationTitle.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kVersionBufferSize = 30;

} // namespace

QString applicationTitleFor(const QString& executablePath)
{
    const qsizetype slash = std::max(executablePath.lastIndexOf(QLatin1Char('/')),
                                     executablePath.lastIndexOf(QLatin1Char('\\')));
    // Without a separator both searches give -1, so mid(0) keeps the whole text.
    return applicationTitle(QStringView(executablePath).mid(slash + 1));
}

QString errorBoxText(const QString& message)
{
    // Any character beyond ASCII starts with a byte above '.' in every encoding.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

void copyVersionText(const char* value, char* buffer, int size)
{
    if (size <= 0)
        return;
    // With size 30 and a 5-byte value, 5 bytes are copied, 24 are zeroed and buffer[29] is left to
    // the caller.
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t length = 0;
    while (length < room && value[length] != '\0')
        ++length;
    std::memcpy(buffer, value, length);
    std::memset(buffer + length, 0, room - length);
}

QString versionCaption(const std::filesystem::path& executable)
{
    // Zeroed here because readVersionString may return without writing.
    char buffer[kVersionBufferSize] = {};
    readVersionString(executable, buffer, kVersionBufferSize);
    return QCoreApplication::translate("AppInfo", "Ver:") + QString::fromLocal8Bit(buffer);
}
