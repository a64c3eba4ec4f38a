#include "SettingsLocation.h"

#include "core/console/ApplicationTitle.h"

#include <QString>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace fs = std::filesystem;

namespace {

fs::path absoluteFromEnvironment(const wchar_t* name)
{
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
        // An unset and an empty variable both end here, as no path.
        if (length == 0)
            return {};
        // On success the length leaves out the closing null, so it is below the buffer's size.
        // Otherwise it is the size needed, null included, and the loop asks again with that much
        // room.
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);
    }
    const fs::path path(value);
    return path.is_absolute() ? path : fs::path();
}

} // namespace

fs::path userConfigFolder()
{
    fs::path folder = absoluteFromEnvironment(L"APPDATA");
    if (!folder.empty())
        return folder;
    PWSTR known = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known)))
        folder = fs::path(known);
    // The caller frees this buffer even when the call failed; a null pointer does no harm.
    CoTaskMemFree(known);
    return folder;
}

fs::path titleFolderName(const fs::path& executable)
{
    const std::wstring& path = executable.native();
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    const QString name = QString::fromStdWString(path.substr(start));
    return fs::path(applicationTitleOfName(QStringView(name)).toStdWString());
}

// A folder's ACL decides, not its read-only attribute: only making a file
// there tells. The probe goes away when its handle closes.
bool folderTakesNewFile(const fs::path& folder)
{
    const std::wstring probe =
        (folder / (L".arvale-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                   std::to_wstring(GetTickCount64())))
            .native();
    // CREATE_NEW refuses a name already in use, so the delete on close can only remove the file
    // made here.
    const HANDLE handle = CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // A name already taken says nothing against the folder, so it counts as a yes.
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(handle);
    return true;
}

bool makeUserFolder(const fs::path& folder)
{
    return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string pathInMessage(const fs::path& path)
{
    // make_preferred changes the path it is called on, hence the copy.
    return QString::fromStdWString(fs::path(path).make_preferred().native())
        .toLocal8Bit()
        .toStdString();
}
