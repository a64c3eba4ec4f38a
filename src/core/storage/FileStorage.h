#pragma once

#include <QByteArray>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// Files read whole and replaced whole, durably: the settings file, and the
// list files of an import or export. On Linux every call takes the path's own
// bytes (a folder name may be Big5 or invalid UTF-8, which no QString round
// trip keeps); on Windows the path is UTF-16 and Qt's files take it whole.
namespace FileStorage {

// Line offsets are 32-bit: no larger file is read.
inline constexpr qint64 kMaxFileSize = 2147483647;

// The file's bytes, or nothing when there is no such file (a symbolic link
// to nothing included). Throws FileReadError when it exists but cannot
// be read, is no regular file (never opened so that it could block), or
// holds more than kMaxFileSize bytes.
// A file that holds exactly `known` (what this run last read or wrote) gives
// `known` itself, shared rather than copied.
std::optional<QByteArray> read(const std::filesystem::path& file,
                               const QByteArray& known = QByteArray());

// The file that a write through `file` changes: on Linux a symbolic link is
// followed to what it names, existing or not, so the link itself stays;
// except a link the kernel's protected_symlinks would not follow (in a
// sticky folder anyone may write to, such as /tmp, owned neither by this
// process's user nor by the folder's owner), where the answer is that link.
std::filesystem::path writtenFile(const std::filesystem::path& file);

// Whether a write through `file` changes `other`: the same file by any of
// their names (links, hard links), or while neither exists, the same name in
// the same folder.
bool isSameFile(const std::filesystem::path& file, const std::filesystem::path& other);

// Replaces writtenFile(file) with `text`, durably: a temporary file in the
// same folder, given the old file's owner, group, mode and extended
// attributes, synced, renamed over it. The file itself is rewritten in place
// instead, after its room is taken, where the folder forbids the temporary
// file, where the old file's owner or attributes cannot be given to a new
// one, and where the file has several names (hard links), which a new file
// would split. Throws writeError(the file written, the system's reason) when
// it cannot be done, or writeError(the link) for a link writtenFile does not
// follow; the old file is then whole.
// A new file gets the mode the umask allows; with `readableAs` (on Linux)
// one that none may read who may not read that file, the owner's alone while
// there is none.
void replace(const std::filesystem::path& file, const QByteArray& text,
             const std::filesystem::path& readableAs = {});

// The path as messages show it: absolute (from the working folder when
// relative), clean, with native separators.
std::string fullPathText(const std::filesystem::path& file);

// "Unable to write to <full path>", with ": <reason>" when one is given.
std::runtime_error writeError(const std::filesystem::path& file, const std::string& reason = {});

} // namespace FileStorage
