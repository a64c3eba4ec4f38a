#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

// File name without folder, cut before its first '.', all but the first
// character lower-cased: "MyTool.Setup.exe" -> "Mytool".
QString applicationTitleFor(const QString& executablePath);

// The error box text: a full stop is appended when the message is not empty
// and its last character is above '.'.
QString errorBoxText(const QString& message);

// Writes at most size-1 bytes of the file version, zero-filled; nothing when
// there is none. On Windows it is the file's own version resource, in the
// ANSI code page; elsewhere the version compiled in.
void readVersionString(const std::filesystem::path& file, char* buffer, int size);

// The copy rule of readVersionString: at most size-1 bytes of the value, up to
// its first zero, the rest of those size-1 bytes zero-filled.
void copyVersionText(const char* value, char* buffer, int size);

// "Ver:" and the version text of the executable.
QString versionCaption(const std::filesystem::path& executable);

inline constexpr const char* kCompanyCaption = "Lumeris";
