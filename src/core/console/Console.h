#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program's lines on standard error: "<application title>: <text>".
// A line that cannot be written (standard error closed, a pipe whose reader
// has gone) is dropped; the run goes on.
void writeConsoleLine(const QString& text);

// One line of the program's own output on standard output, dropped as above
// when it cannot be written; the answer is then the system's reason, and a
// null text when the line was written.
QString writeOutputLine(const QByteArray& line);

// Bytes on standard output as they are, no line break added or changed (on
// Windows too); the system's reason when they could not all be written.
QString writeOutputBytes(const QByteArray& bytes);
// Standard input to its end, as bytes; nothing when it could not be read.
std::optional<QByteArray> readStandardInput();

// The run's application title (ApplicationTitle.h gives the rule), kept as
// Qt's application name, so that every layer reads the same one.
void setApplicationTitle(const QString& title);
QString applicationTitle();
