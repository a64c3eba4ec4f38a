#pragma once

#include <filesystem>
#include <string>

// Where the settings file lives. Paths stay bytes on Linux (a folder may be
// named in Big5 or in no encoding at all), wide text on Windows.

// Where a build keeps the file. A copy in a folder of its own keeps it beside
// itself; the packaged build, installed under /usr, keeps each user's own, so
// that no run reads another user's settings nor writes under /usr.
enum class SettingsPlace
{
    BesideWhereItCan,
    PerUser
};

// This build's place: PerUser when built with ARVALE_PER_USER_SETTINGS.
SettingsPlace builtSettingsPlace();

// The executable's path with the extension of its file name replaced by
// ".ini", or ".ini" appended when the name has none.
std::filesystem::path settingsPathBeside(const std::filesystem::path& executable);

// BesideWhereItCan: the file beside the executable wherever it can serve:
// when it exists, in whatever state (one that can't be read is for the load
// to report), or when its folder can take a new file. PerUser, or neither of
// those: the same file name in a folder named after the application title,
// inside the user's configuration folder: ~/.config/Arvale/Arvale.ini,
// %APPDATA%\Arvale\Arvale.ini. Beside the executable after all when no
// configuration folder is known.
std::filesystem::path settingsPathFor(const std::filesystem::path& executable, SettingsPlace place);
// The same in this build's place.
std::filesystem::path settingsPathFor(const std::filesystem::path& executable);

// Creates the missing folders of the settings file (mode 0700, as they hold
// one user's settings). Throws std::runtime_error("Unable to write to <the
// settings file's full path>") when one can't be made.
void makeSettingsFolder(const std::filesystem::path& settingsFile);

// Each platform's own, in SettingsLocationLinux.cpp and
// SettingsLocationWindows.cpp:

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the
// password entry's home when HOME is unset); on Windows %APPDATA% when it is
// an absolute path, else the roaming application-data folder. Empty when
// none is known.
std::filesystem::path userConfigFolder();

// The application title as a folder name (see ApplicationTitle.h). The name
// follows the last '/' (or '\\' on Windows: on Linux 0x5C is the second byte
// of many Big5 characters).
std::filesystem::path titleFolderName(const std::filesystem::path& executable);

// Whether a new file can be made in the folder.
bool folderTakesNewFile(const std::filesystem::path& folder);

// Makes one folder for this user alone (mode 0700 on Linux; on Windows the
// profile's access list, which it inherits, sees to that). True when it was
// made or is there already.
bool makeUserFolder(const std::filesystem::path& folder);

// A path as a message shows it: its bytes on Linux; on Windows with
// backslashes, in the ANSI code page.
std::string pathInMessage(const std::filesystem::path& path);
