#pragma once

#include <filesystem>

// Where the settings file lives. Paths stay bytes on Linux (a folder may be
// named in Big5 or in no encoding at all), wide text on Windows.

// The executable's path with the extension of its file name replaced by
// ".ini", or ".ini" appended when the name has none.
std::filesystem::path settingsPathBeside(const std::filesystem::path& executable);

// The file beside the executable wherever it can serve: when it exists, in
// whatever state (one that can't be read is for the load to report), or when
// its folder can take a new file. Otherwise the same file name in a folder
// named after the application title, inside the user's configuration folder:
// ~/.config/Arvale/Arvale.ini, %APPDATA%\Arvale\Arvale.ini.
std::filesystem::path settingsPathFor(const std::filesystem::path& executable);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config (the
// password entry's home when HOME is unset); on Windows %APPDATA% when it is
// an absolute path, else the roaming application-data folder. Empty when
// none is known.
std::filesystem::path userConfigFolder();

// The application title as a folder name: the file name cut before its first
// '.', all but its first character lower-cased ("MyTool.Setup" -> "Mytool").
// A name that is not UTF-8 has only its ASCII letters lower-cased. The name
// follows the last '/' (or '\\' on Windows).
std::filesystem::path titleFolderName(const std::filesystem::path& executable);

// Creates the missing folders of the settings file (mode 0700, as they hold
// one user's settings). Throws std::runtime_error("Unable to write to <the
// settings file's full path>") when one can't be made.
void makeSettingsFolder(const std::filesystem::path& settingsFile);
