#pragma once

#include <QString>

// The error box text, which an error's line on standard error repeats: a
// full stop is appended when the message is not empty and its last character
// is above '.'.
QString errorBoxText(const QString& message);
