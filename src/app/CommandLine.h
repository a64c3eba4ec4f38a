#pragma once

#include <QByteArray>
#include <QList>

// Cuts a command-line text into arguments: separators are bytes 0x01-0x20,
// double quotes group and are dropped, no escapes. The program name comes first.
// Characters are walked whole in the local multibyte encoding.
QList<QByteArray> CutCommandLine(const QByteArray& commandLine);

// Only the bytes a-z change.
QByteArray UpperAscii(const QByteArray& text);
