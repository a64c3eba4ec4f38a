#pragma once

#include <QByteArray>
#include <QString>

// File name without folder, cut before its first '.', all but the first
// character lower-cased: "MyTool.Setup.exe" -> "Mytool".
QString applicationTitleFor(const QString& executablePath);

// The error box text: a full stop is appended when the message is not empty
// and its last character is above '.'.
QString errorBoxText(const QString& message);

// Writes at most size-1 bytes of the file version, zero-filled; nothing when
// there is none. Off Windows the version is the one compiled in.
void readVersionString(const char* fileName, char* buffer, int size);

// The copy rule of readVersionString: at most size-1 bytes of the value, up to
// its first zero, the rest of those size-1 bytes zero-filled.
void copyVersionText(const char* value, char* buffer, int size);

// "Ver:" and the version text of the executable.
QString versionCaption(const QString& executablePath);

inline constexpr const char* kCompanyCaption = "Lumeris";
