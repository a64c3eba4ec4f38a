#pragma once

#include <QByteArray>
#include <QString>

// File name without folder, cut before its first '.', all but the first
// character lower-cased: "MyTool.Setup.exe" -> "Mytool".
QString ApplicationTitleFor(const QString& executablePath);

// The error box text: a full stop is appended when the message is not empty
// and its last character is above '.'.
QString ErrorBoxText(const QString& message);

// Writes at most size-1 bytes of the file version, zero-filled; nothing when
// there is none. Off Windows the version is the one compiled in.
void ReadVersionString(const char* fileName, char* buffer, int size);

// The copy rule of ReadVersionString: at most size-1 bytes of the value, up to
// its first zero, the rest of those size-1 bytes zero-filled.
void CopyVersionText(const char* value, char* buffer, int size);

// "Ver:" and the version text of the executable.
QString VersionCaption(const QString& executablePath);

inline constexpr const char* kCompanyCaption = "Lumeris";
