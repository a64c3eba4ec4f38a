#pragma once

#include <QByteArray>
#include <QList>

// Cuts a command-line text into arguments: separators are bytes 0x01-0x20,
// double quotes group and are dropped, no escapes. The program name comes first.
// Walked byte by byte, which cuts well-formed UTF-8 and double-byte text as a
// walk by whole characters would; only a broken double-byte pair (a lead byte
// before a blank or '"') cuts differently.
QList<QByteArray> cutCommandLine(const QByteArray& commandLine);

// Only the bytes a-z change.
QByteArray upperAscii(const QByteArray& text);

// True when the list holds "/EXIT" in any letter case.
bool hasExitSwitch(const QList<QByteArray>& arguments);
