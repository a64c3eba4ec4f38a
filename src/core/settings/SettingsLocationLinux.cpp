#include "SettingsLocation.h"

#include "core/console/ApplicationTitle.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path absoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? fs::path(value) : fs::path();
}

} // namespace

fs::path userConfigFolder()
{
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
}

fs::path titleFolderName(const fs::path& executable)
{
    const std::string& path = executable.native();
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const QByteArray title =
        applicationTitleOfName(QByteArrayView(path.data() + start, qsizetype(path.size() - start)));
    return fs::path(title.toStdString());
}

bool folderTakesNewFile(const fs::path& folder)
{
    // A new file needs both; a read-only mount fails W_OK too.
    return access(folder.c_str(), W_OK | X_OK) == 0;
}

bool makeUserFolder(const fs::path& folder)
{
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string pathInMessage(const fs::path& path)
{
    return path.native();
}
