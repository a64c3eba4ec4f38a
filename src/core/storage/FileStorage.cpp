/*
 * Builds the write-failure exception shared by the Linux and Windows storage and lock code.
 */
#include "FileStorage.h"

namespace fs = std::filesystem;

std::runtime_error FileStorage::writeError(const fs::path& file, const std::string& reason)
{
    std::string message = "Unable to write to " + fullPathText(file);
    if (!reason.empty()) {
        message += ": " + reason;
    }
    // Returned, not thrown: the throw is left to callers.
    return std::runtime_error(message);
}
