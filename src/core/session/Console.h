#pragma once

#include <QString>

// The program's lines on standard error: "<application title>: <text>".
// A line that cannot be written (standard error closed, a pipe whose reader
// has gone) is dropped; the run goes on.
void writeConsoleLine(const QString& text);

// The application title: the executable's file name cut before its first
// '.', every character after the first in lower case. Kept as Qt's
// application name, so that every layer reads the same one.
void setApplicationTitle(const QString& title);
QString applicationTitle();
