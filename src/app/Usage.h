#pragma once

#include <QByteArray>
#include <QList>

// The usage text for a terminal: the help lines, each ended by a line break,
// in the system's 8-bit encoding.
QByteArray usageText();

// Whether the arguments only ask for a text to print and end with: "--help"
// or "--version" (or another name of theirs), exactly, as the only argument.
// Any other use of them is an ordinary argument, skipped as anything else.
bool isInformationRequest(const QList<QByteArray>& arguments);

// The text such a request prints, line break included, in the language of the
// translation installed: for help, the usage text, a blank line and the
// reference of every switch and command.
QByteArray informationText(const QList<QByteArray>& arguments);
