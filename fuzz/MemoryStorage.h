#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>

// Settings files in memory, in place of the disk. A fuzz target that links
// MemoryStorage.cpp instead of the storage on disk reads and saves through
// the real IniFile, and each run costs no system call.
namespace MemoryStorage {

void put(const std::filesystem::path& file, const QByteArray& bytes);
void remove(const std::filesystem::path& file);
std::optional<QByteArray> get(const std::filesystem::path& file);
// How many times a file was replaced since the last put or remove.
int writes(const std::filesystem::path& file);

} // namespace MemoryStorage
