#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

// Files addressed by the bytes of their paths, as the program addresses
// them: a folder name may be Big5 or invalid UTF-8, which no QString keeps.
// Unix only; elsewhere every call fails.

QByteArray readBytes(const QByteArray& path); // "<no file>" when it cannot be read
// A new file gets `mode` (less the umask).
bool writeBytes(const QByteArray& path, const QByteArray& bytes, int mode = 0644);
// The names in a folder, sorted; dot entries left out.
QList<QByteArray> folderEntries(const QByteArray& folder);

// What stands where a settings file is expected and cannot be read as one.
enum class Unreadable
{
    NoPermission, // a regular file of mode 0000
    Folder,
    Fifo,
    DevZeroLink // a symbolic link to /dev/zero, which never ends
};
Q_DECLARE_METATYPE(Unreadable)

// Puts one at `path`, where nothing is yet; the file of mode 0000 holds
// `content`. False, with the reason, when it cannot.
bool makeUnreadable(Unreadable kind, const QByteArray& path, const QByteArray& content,
                    QString* reason);
// The kind, mode, inode, size and times lstat gives, and the bytes of a
// regular file of up to 64 MB: the same before and after means the thing was
// left alone. Read with whatever rights the caller has.
QByteArray fileState(const QByteArray& path);

// Folders inside `base`, each name 200 bytes long, nested until the path of
// the last one is longer than `length` bytes (made with *at() calls, since
// no single call takes such a path); its path. Empty on failure.
QByteArray makeDeepFolder(const QByteArray& base, qsizetype length);
// Writes a file at the end of a path of any length, relative to `base`.
bool writeBytesBelow(const QByteArray& base, const QByteArray& relative, const QByteArray& bytes,
                     int mode = 0644);
QByteArray readBytesBelow(const QByteArray& base, const QByteArray& relative);
// Removes a tree of any depth.
bool removeTree(const QByteArray& path);
