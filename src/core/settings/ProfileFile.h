#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>

// An INI file in the private-profile dialect, read once into memory and
// written back whole, atomically, by flush(). Every line that no write or
// deletion touches is kept byte for byte.
class ProfileFile
{
public:
    explicit ProfileFile(const QString& path); // reads the file if it exists
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    QString path() const;

    QByteArray readString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& defaultValue) const;
    int readInteger(const QByteArray& section, const QByteArray& key, int defaultValue) const;
    bool readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const;
    QList<QByteArray> readSectionKeys(const QByteArray& section) const;
    // Every key of the section in the order of its lines, each with the value
    // that readString gives for it, in one pass. The views die with the call.
    void
    readSection(const QByteArray& section,
                const std::function<void(QByteArrayView key, QByteArrayView value)>& visit) const;

    void writeString(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    void writeInteger(const QByteArray& section, const QByteArray& key, int value);
    void writeBool(const QByteArray& section, const QByteArray& key, bool value);
    void deleteKey(const QByteArray& section, const QByteArray& key);

    // Writes pending changes to disk; throws std::runtime_error
    // "Unable to write to <full path>" and leaves the old file whole on failure.
    void flush();

private:
    struct Impl;
    Impl* d;
};

// Integer rule of the file: decimal with optional sign, or $/x/X/0x/0X hex
// (32 bits, read as signed). Returns false for anything else.
bool parseProfileInteger(const QByteArray& text, int* value);
