#pragma once

#include "IniLines.h"
#include "core/storage/FileLock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <filesystem>
#include <functional>

// An INI file in the private-profile dialect, read once into memory and
// written back whole, atomically, by flush(). Every line that no write or
// deletion touches is kept byte for byte.
//
// The parts: IniLines holds the lines and their index (NameIndex), IniSyntax
// the rules of one line's text, IniInteger the integer rule; FileStorage
// reads and durably writes the bytes, FileLock makes an update exclusive.
// This class is the reads and edits.
class IniFile
{
public:
    enum Mode
    {
        // A look at the file as it is now, for the load at start-up: the
        // rename of every save is atomic, so no lock is needed.
        ForReading,
        // A read-change-write: the lock is held from before the read until
        // the object goes, and a file that cannot be read cannot be written.
        ForUpdate
    };

    // Reads the file; no file gives an empty one. A file that exists but
    // cannot be read throws FileReadError ForReading, and
    // std::runtime_error "Unable to write to <full path>" ForUpdate, as does
    // a lock that cannot be had.
    // `known`: the file as this run last read or wrote it (see
    // FileStorage::read).
    explicit IniFile(const std::filesystem::path& path, Mode mode = ForReading,
                     const QByteArray& known = QByteArray());

    const std::filesystem::path& path() const { return m_path; }
    // The bytes as read: the views that reads give point into them.
    const QByteArray& bytesRead() const { return m_lines.bytesRead(); }
    // The file as this object last read or wrote it.
    const QByteArray& bytesOnDisk() const
    {
        return m_written.isNull() ? m_lines.bytesRead() : m_written;
    }

    QByteArray readString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& defaultValue) const;
    int readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
    bool readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
    // Every key of the section in the order of its lines, each with the value
    // that readString gives for it, in one pass. The views die with the call.
    void
    readSection(const QByteArray& section,
                const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;

    // Every key line of the section in the order of the lines, a key's later
    // lines too, each with its own value: for a caller that keeps the first
    // of each key itself, so that the section needs no index.
    void readSectionLines(
        const QByteArray& section,
        const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;

    // The value reads back as given, blanks around aside: one in quotes is
    // written in another pair (IniSyntax::storedValue).
    void writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void writeInteger(const QByteArray& section, const QByteArray& key, int value);
    void writeBool(const QByteArray& section, const QByteArray& key, bool value);
    void deleteKey(const QByteArray& section, const QByteArray& key);
    // The key's line takes the new key where it stands, value and all; where
    // the section holds the new key already, the old one only goes.
    void renameKey(const QByteArray& section, const QByteArray& oldKey, const QByteArray& newKey);

    // Writes pending changes to disk; throws std::runtime_error
    // "Unable to write to <full path of the file written>: <reason>" and
    // leaves the old file whole on failure.
    void flush();

private:
    std::filesystem::path m_path;
    FileLock m_lock; // taken before the lines are read, let go after they are written
    IniLines m_lines;
    QByteArray m_written;
    bool m_dirty = false;
};
