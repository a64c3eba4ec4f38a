#include "SettingsLocation.h"

#include <QString>
#include <QStringDecoder>
#include <QtGlobal>

#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>
#else
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

using Native = fs::path::string_type;
using Char = Native::value_type;

bool isSeparator(Char c)
{
    return c == Char('/') || c == Char('\\');
}

// The file name as the title sees it, before its first dot. On Linux only
// '/' ends a folder: 0x5C is the second byte of many Big5 characters.
Native titleStem(const Native& path)
{
    std::size_t start = path.size();
#ifdef Q_OS_WIN
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
#else
    while (start > 0 && path[start - 1] != '/')
        --start;
#endif
    Native name = path.substr(start);
    const std::size_t dot = name.find(Char('.'));
    if (dot != Native::npos)
        name.resize(dot);
    return name;
}

QString titleOf(const QString& name)
{
    qsizetype first = name.isEmpty() ? 0 : 1;
    if (first == 1 && name.size() > 1 && name.at(0).isHighSurrogate() &&
        name.at(1).isLowSurrogate())
        first = 2;
    return name.left(first) + name.mid(first).toLower();
}

bool isMissing(const fs::path& path)
{
    std::error_code error;
    // Only "no such file" is missing: a link, a folder or a file we may not
    // even look at is there, and the load says what is wrong with it.
    return fs::symlink_status(path, error).type() == fs::file_type::not_found;
}

[[noreturn]] void failToWrite(const fs::path& settingsFile)
{
    std::error_code error;
    fs::path full = fs::absolute(settingsFile, error);
    if (error)
        full = settingsFile;
#ifdef Q_OS_WIN
    full.make_preferred();
    const std::string text = QString::fromStdWString(full.native()).toLocal8Bit().toStdString();
#else
    const std::string& text = full.native();
#endif
    throw std::runtime_error("Unable to write to " + text);
}

#ifdef Q_OS_WIN

// A folder's ACL decides, not its read-only attribute: only making a file
// there tells. The probe goes away when its handle closes.
bool folderTakesNewFile(const fs::path& folder)
{
    const std::wstring probe =
        (folder / (L".arvale-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64())))
            .native();
    const HANDLE handle = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(handle);
    return true;
}

fs::path absoluteFromEnvironment(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
        if (length == 0)
            return {};
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);
    }
    const fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

#else

bool folderTakesNewFile(const fs::path& folder)
{
    // A new file needs both; a read-only mount fails W_OK too.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

fs::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

#endif

} // namespace

fs::path settingsPathBeside(const fs::path& executable)
{
    const Native& path = executable.native();
    const Char ini[] = {Char('.'), Char('i'), Char('n'), Char('i'), Char(0)};
    for (std::size_t i = path.size(); i-- > 0;) {
        const Char c = path[i];
        if (c == Char('.'))
            return fs::path(path.substr(0, i) + ini);
        if (c == Char(':') || isSeparator(c))
            break;
    }
    return fs::path(path + ini);
}

fs::path titleFolderName(const fs::path& executable)
{
    const Native stem = titleStem(executable.native());
#ifdef Q_OS_WIN
    return fs::path(titleOf(QString::fromStdWString(stem)).toStdWString());
#else
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(stem.data(), qsizetype(stem.size())));
    if (!utf8.hasError())
        return fs::path(titleOf(text).toUtf8().toStdString());
    // No encoding to read it in: only bytes that are ASCII letters change.
    std::string title = stem;
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = char(title[i] + ('a' - 'A'));
    }
    return fs::path(title);
#endif
}

fs::path userConfigFolder()
{
#ifdef Q_OS_WIN
    fs::path folder = absoluteFromEnvironment(L"APPDATA");
    if (!folder.empty())
        return folder;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)))
        folder = fs::path(known);
    CoTaskMemFree(known);
    return folder;
#else
    // A relative XDG_CONFIG_HOME is to be ignored.
    const fs::path xdg = absoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!xdg.empty())
        return xdg;
    fs::path home = absoluteFromEnvironment("HOME");
    if (home.empty()) {
        const passwd* entry = getpwuid(getuid());
        if (entry && entry->pw_dir && entry->pw_dir[0] == '/')
            home = entry->pw_dir;
    }
    return home.empty() ? fs::path() : home / ".config";
#endif
}

fs::path settingsPathFor(const fs::path& executable)
{
    const fs::path beside = settingsPathBeside(executable);
    if (!isMissing(beside))
        return beside;
    const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
    if (folderTakesNewFile(folder))
        return beside;
    const fs::path config = userConfigFolder();
    // Nowhere else to go: the save at exit will say it could not write.
    if (config.empty())
        return beside;
    return config / titleFolderName(executable) / beside.filename();
}

void makeSettingsFolder(const fs::path& settingsFile)
{
    std::vector<fs::path> missing;
    for (fs::path folder = settingsFile.parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        std::error_code error;
        if (fs::status(folder, error).type() != fs::file_type::not_found)
            break;
        missing.push_back(folder);
        if (folder == folder.parent_path())
            break;
    }
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
#ifdef Q_OS_WIN
        const bool made =
            CreateDirectoryW(folder->c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
#else
        const bool made = mkdir(folder->c_str(), 0700) == 0 || errno == EEXIST;
#endif
        // Another process may have made it meanwhile; anything else in its
        // place is no folder.
        std::error_code error;
        if (!made || !fs::is_directory(*folder, error))
            failToWrite(settingsFile);
    }
}
