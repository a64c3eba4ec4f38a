#pragma once

#include <QByteArray>
#include <QList>

#include <filesystem>

// The user's arguments, without the program name: on Windows cut from the
// command line as the program has always cut it, elsewhere the argument
// vector as given.
QList<QByteArray> userArguments(int argc, char** argv);

// Cuts a command-line text into arguments: separators are bytes 0x01-0x20,
// double quotes group and are dropped, no escapes. The program name comes first.
// Walked byte by byte, which cuts well-formed UTF-8 and double-byte text as a
// walk by whole characters would; only a broken double-byte pair (a lead byte
// before a blank or '"') cuts differently.
QList<QByteArray> cutCommandLine(const QByteArray& commandLine);

// A path given as an argument: its bytes on Linux, read in the ANSI code page
// on Windows, where the command line is cut from those bytes.
std::filesystem::path pathOfArgument(const QByteArray& argument);

// Whether the path is this process's standard output by another name
// (/dev/stdout, /proc/self/fd/1): the same file, pipe or device.
bool namesStandardOutput(const std::filesystem::path& path);
