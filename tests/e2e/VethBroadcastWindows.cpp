#include "VethBroadcast.h"

bool VethBroadcast::setUp(quint16, QString* reason)
{
    *reason = QStringLiteral("a Windows program under Wine cannot make a veth pair: the test's "
                             "namespace is Wine's, and making interfaces needs Linux's ip");
    return false;
}

VethBroadcast::~VethBroadcast() = default;

QList<VethBroadcast::Arrival> VethBroadcast::take()
{
    return {};
}
