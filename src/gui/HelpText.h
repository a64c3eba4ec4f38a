#pragma once

#include <QStringList>

// The 23 lines of the usage text, as the help window shows them.
QStringList helpLines();
