#pragma once

#include <QString>

// Moves the calling process into a network namespace of its own with only a
// loopback interface, up. Whatever a test then sends or looks up cannot leave
// the machine, and a name the hosts file does not know fails at once instead
// of asking the system's name server. Call before any thread is started.
// False, with the reason, when the system does not allow it.
bool EnterLoopbackNamespace(QString* reason);
