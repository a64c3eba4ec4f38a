#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>

// Writes at most size-1 bytes of the file version, zero-filled; nothing when
// there is none. On Windows it is the file's own version resource, in the
// ANSI code page; elsewhere the version compiled in.
void readVersionString(const std::filesystem::path& file, char* buffer, int size);

// The copy rule of readVersionString: at most size-1 bytes of the value, up to
// its first zero, the rest of those size-1 bytes zero-filled.
void copyVersionText(const char* value, char* buffer, int size);

// "Ver:" and the version text of the executable, as the window's caption
// shows it.
QString versionCaption(const std::filesystem::path& executable);

// "Arvale 1.0.0.1": the line --version prints, the version compiled in.
QByteArray versionLine();
