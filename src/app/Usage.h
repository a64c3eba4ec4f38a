#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The usage text for a terminal: the help lines, each ended by a line break,
// in the system's 8-bit encoding.
QByteArray usageText();

// "Arvale 1.0.0.1".
QByteArray versionLine();

// What to print, line break included, and end with when the arguments only ask for it: "--help" or
// "--version", exactly, as the only argument. Any other use of them is an
// ordinary argument, skipped as anything else.
std::optional<QByteArray> informationRequested(const QList<QByteArray>& arguments);
