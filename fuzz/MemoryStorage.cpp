// FileStorage over MemoryStorage: what a save writes is exactly what it
// would write to disk; only the durable write itself is left out.
#include "MemoryStorage.h"

#include "core/storage/FileStorage.h"

#include <map>
#include <string>

namespace {

// Without bytes the entry stands for a missing file, which is distinct from an empty one.
struct File
{
    std::optional<QByteArray> bytes;
    int writes = 0;
};

// Both namespaces' functions work on this one map, which outlives a fuzz run, so each run must put
// or remove its path first or it would see the previous run's file.
std::map<std::filesystem::path, File>& files()
{
    static std::map<std::filesystem::path, File> all;
    return all;
}

} // namespace

void MemoryStorage::put(const std::filesystem::path& file, const QByteArray& bytes)
{
    files()[file] = File{bytes, 0};
}

void MemoryStorage::remove(const std::filesystem::path& file)
{
    // The entry stays but loses its bytes and its count, so get gives nullopt, as for a path never
    // stored.
    files()[file] = File{};
}

std::optional<QByteArray> MemoryStorage::get(const std::filesystem::path& file)
{
    const auto found = files().find(file);
    return found == files().end() ? std::nullopt : found->second.bytes;
}

int MemoryStorage::writes(const std::filesystem::path& file)
{
    const auto found = files().find(file);
    return found == files().end() ? 0 : found->second.writes;
}

std::optional<QByteArray> FileStorage::read(const std::filesystem::path& file,
                                            const QByteArray& known)
{
    std::optional<QByteArray> bytes = MemoryStorage::get(file);
    // Equal bytes come back as the caller's own array, so both share one buffer; an empty known
    // skips the comparison.
    if (bytes && !known.isEmpty() && *bytes == known)
        return known;
    return bytes;
}

std::filesystem::path FileStorage::writtenFile(const std::filesystem::path& file)
{
    return file;
}

// Files in memory have no mode.
void FileStorage::replace(const std::filesystem::path& file, const QByteArray& text,
                          const std::filesystem::path&)
{
    // Creates the entry if there is none, so a first save counts as write 1.
    File& stored = files()[file];
    stored.bytes = text;
    // Counts even when the text equals the old bytes.
    ++stored.writes;
}

std::string FileStorage::fullPathText(const std::filesystem::path& file)
{
    return file.string();
}

std::runtime_error FileStorage::writeError(const std::filesystem::path& file,
                                           const std::string& reason)
{
    // With the reason "full", Arvale.ini gives "Unable to write to Arvale.ini: full"; an empty
    // reason drops the colon too.
    return std::runtime_error("Unable to write to " + fullPathText(file) +
                              (reason.empty() ? std::string() : ": " + reason));
}
