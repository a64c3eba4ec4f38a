#pragma once

#include <QString>

#include <filesystem>

// The running executable's own full path as the system names it: its bytes
// on Linux, whatever encoding or none they are in, and the wide name on
// Windows. Throws std::runtime_error when the system cannot tell, so that no
// settings file of some other folder is ever taken for the program's own.
std::filesystem::path executablePath();

// Only for the title and messages: the path itself keeps its bytes.
QString displayNameOf(const std::filesystem::path& path);
