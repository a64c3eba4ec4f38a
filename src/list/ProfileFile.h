#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// An INI file in the private-profile dialect, read once into memory and
// written back whole, atomically, by Flush(). Every line that no write or
// deletion touches is kept byte for byte.
class ProfileFile
{
public:
    explicit ProfileFile(const QString& path); // reads the file if it exists
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    QString Path() const;

    QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& defaultValue) const;
    int ReadInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
    bool ReadBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
    QList<QByteArray> ReadSectionKeys(const QByteArray& section) const;
    // Every key of the section in the order of its lines, each with the value
    // that ReadString gives for it, in one pass. The views die with the call.
    void
    ReadSection(const QByteArray& section,
                const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;

    void WriteString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void WriteInteger(const QByteArray& section, const QByteArray& key, int value);
    void WriteBool(const QByteArray& section, const QByteArray& key, bool value);
    void DeleteKey(const QByteArray& section, const QByteArray& key);

    // Writes pending changes to disk; throws std::runtime_error
    // "Unable to write to <full path>" and leaves the old file whole on failure.
    void Flush();

private:
    struct Impl;
    Impl* d;
};

// Integer rule of the file: decimal with optional sign, or $/x/X/0x/0X hex
// (32 bits, read as signed). Returns false for anything else.
bool ParseProfileInteger(const QByteArray& text, int* value);
