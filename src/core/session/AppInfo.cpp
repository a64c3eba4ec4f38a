#include "AppInfo.h"

#include <QFile>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>
#endif

namespace {

constexpr int kVersionBufferSize = 30;

} // namespace

QString applicationTitleFor(const QString& executablePath)
{
    const qsizetype slash = std::max(executablePath.lastIndexOf(QLatin1Char('/')),
                                     executablePath.lastIndexOf(QLatin1Char('\\')));
    QString title = executablePath.mid(slash + 1);
    const qsizetype dot = title.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        title.truncate(dot);
    qsizetype first = title.isEmpty() ? 0 : 1;
    if (first == 1 && title.size() > 1 && title.at(0).isHighSurrogate() &&
        title.at(1).isLowSurrogate())
        first = 2;
    return title.left(first) + title.mid(first).toLower();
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
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t length = 0;
    while (length < room && value[length] != '\0')
        ++length;
    std::memcpy(buffer, value, length);
    std::memset(buffer + length, 0, room - length);
}

#ifdef Q_OS_WIN

void readVersionString(const char* fileName, char* buffer, int size)
{
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeA(fileName, &handle);
    if (infoSize == 0)
        return;
    std::vector<char> block(infoSize, '\0');
    if (!GetFileVersionInfoA(fileName, 0, infoSize, block.data()))
        return;

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return;
    const auto* translation = static_cast<const WORD*>(value);
    char query[80];
    std::snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\FileVersion",
                  static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));

    if (!VerQueryValueA(block.data(), query, &value, &length))
        return;
    // Never read past the block, whatever the resource holds.
    const char* text = static_cast<const char*>(value);
    const char* blockEnd = block.data() + block.size();
    if (text < block.data() || text >= blockEnd)
        return;
    const std::string bounded(text, std::find(text, blockEnd, '\0'));
    copyVersionText(bounded.c_str(), buffer, size);
}

#else

void readVersionString(const char* fileName, char* buffer, int size)
{
    Q_UNUSED(fileName);
    copyVersionText(ARVALE_VERSION_TEXT, buffer, size);
}

#endif

QString versionCaption(const QString& executablePath)
{
    char buffer[kVersionBufferSize] = {};
    readVersionString(QFile::encodeName(executablePath).constData(), buffer, kVersionBufferSize);
    return QStringLiteral("Ver:") + QString::fromLocal8Bit(buffer);
}
