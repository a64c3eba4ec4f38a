#pragma once

#include <QString>

// A text from a file or the list as a report line shows it: control
// characters escaped (so that no file can move a terminal's cursor or clear
// its screen), cut after 40 characters.
QString shownText(const QString& text);
