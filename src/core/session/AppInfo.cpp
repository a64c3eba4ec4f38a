#include "AppInfo.h"

#include <algorithm>
#include <cstring>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>
#include <iterator>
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

void readVersionString(const std::filesystem::path& file, char* buffer, int size)
{
    // The wide functions take any path; the value is then given in the ANSI
    // code page, as the narrow functions would give it.
    const wchar_t* name = file.c_str();
    DWORD handle = 0;
    const DWORD infoSize = GetFileVersionInfoSizeW(name, &handle);
    if (infoSize == 0)
        return;
    std::vector<char> block(infoSize, '\0');
    if (!GetFileVersionInfoW(name, 0, infoSize, block.data()))
        return;
    const char* blockEnd = block.data() + block.size();

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4)
        return;
    const auto* translation = static_cast<const WORD*>(value);
    wchar_t query[80];
    std::swprintf(query, std::size(query), L"\\StringFileInfo\\%04X%04X\\FileVersion",
                  static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));

    if (!VerQueryValueW(block.data(), query, &value, &length))
        return;
    // Never read past the block, whatever the resource holds.
    const auto* text = static_cast<const wchar_t*>(value);
    const auto* textEnd = reinterpret_cast<const wchar_t*>(blockEnd);
    if (static_cast<const void*>(text) < static_cast<const void*>(block.data()) || text >= textEnd)
        return;
    const std::wstring wide(text, std::find(text, textEnd, L'\0'));
    const int wideLength = static_cast<int>(wide.size());
    std::string ansi(static_cast<std::size_t>(WideCharToMultiByte(
                         CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(),
                        static_cast<int>(ansi.size()), nullptr, nullptr);
    copyVersionText(ansi.c_str(), buffer, size);
}

#else

void readVersionString(const std::filesystem::path& file, char* buffer, int size)
{
    Q_UNUSED(file);
    copyVersionText(ARVALE_VERSION_TEXT, buffer, size);
}

#endif

QString versionCaption(const std::filesystem::path& executable)
{
    char buffer[kVersionBufferSize] = {};
    readVersionString(executable, buffer, kVersionBufferSize);
    return QStringLiteral("Ver:") + QString::fromLocal8Bit(buffer);
}
