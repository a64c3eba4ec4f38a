#include "EndSignals.h"

// A GUI program on Windows gets no such signals; the end of the desktop
// session reaches it through the session manager.
EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

bool EndSignals::caught()
{
    return false;
}
