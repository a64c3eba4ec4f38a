#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Texts from outside (the settings file, a list file, the network, the
// neighbour table) as the program prints and shows them: every control
// character written as \xNN, so that no such text can move a terminal's
// cursor, retitle or clear it. C0, DEL and C1 (U+0080 to U+009F) all count:
// xterm and VTE obey C1 controls in UTF-8, and some Windows consoles obey
// them where an ANSI code page leaves a byte unmapped.
QString escapedControls(QStringView text);

// The same on bytes in the system's 8-bit encoding (UTF-8 here, the ANSI code
// page on Windows). Every other byte is kept as it is, so that a name the
// encoding cannot read still prints as its own bytes.
QByteArray escapedControls(QByteArrayView text);

// A text as a report line shows it: escaped, cut after 40 characters.
QString shownText(const QString& text);
