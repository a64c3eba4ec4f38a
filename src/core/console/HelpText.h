#pragma once

#include <QStringList>

// The lines of the usage text in the user's language, as the help window
// shows them.
QStringList helpLines();
