#pragma once

#include <QByteArray>
#include <QList>

// The names of addresses by reverse lookup, for as long as the caller can
// wait: an address that has no name, whose name is not a plain host name, or
// whose lookup has not answered within waitMs, stands for itself.
class NeighbourNames
{
public:
    // Needs a running application object for the lookups' answers.
    static QList<QByteArray> lookUp(const QList<QByteArray>& addresses, int waitMs);

    // True once a lookup was left unanswered: the system's resolver cannot be
    // called off and keeps a thread until it answers, which Qt waits for when
    // the application object goes.
    static bool lookupLeftWaiting();
};
