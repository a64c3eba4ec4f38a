#include "SettingsLocation.h"

#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Native = fs::path::string_type;
using Char = Native::value_type;

bool isSeparator(Char c)
{
    return c == Char('/') || c == Char('\\');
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
    throw std::runtime_error("Unable to write to " + pathInMessage(full));
}

} // namespace

SettingsPlace builtSettingsPlace()
{
#ifdef ARVALE_PER_USER_SETTINGS
    return SettingsPlace::PerUser;
#else
    return SettingsPlace::BesideWhereItCan;
#endif
}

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

fs::path settingsPathFor(const fs::path& executable, SettingsPlace place)
{
    const fs::path beside = settingsPathBeside(executable);
    if (place == SettingsPlace::BesideWhereItCan) {
        if (!isMissing(beside))
            return beside;
        const fs::path folder = beside.has_parent_path() ? beside.parent_path() : fs::path(".");
        if (folderTakesNewFile(folder))
            return beside;
    }
    const fs::path config = userConfigFolder();
    // Nowhere else to go: the save at exit will say it could not write.
    if (config.empty())
        return beside;
    return config / titleFolderName(executable) / beside.filename();
}

fs::path settingsPathFor(const fs::path& executable)
{
    return settingsPathFor(executable, builtSettingsPlace());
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
        // Another process may have made it meanwhile; anything else in its
        // place is no folder.
        std::error_code error;
        if (!makeUserFolder(*folder) || !fs::is_directory(*folder, error))
            failToWrite(settingsFile);
    }
}
