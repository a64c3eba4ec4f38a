#pragma once

#include "WokenMachines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>

#include <functional>

class QEventLoop;

// One "/WAIT": status rounds over the machines' own addresses, a pause
// apart, until each answered or the time passed. A machine that answered is
// asked no more.
class WaitRound : public QObject
{
    Q_OBJECT
public:
    using AddressOf = std::function<QByteArray(QByteArrayView macPart)>;
    using Interrupted = std::function<bool()>;

    WaitRound(AddressOf addressOf, Interrupted interrupted);

    // The machines that did not answer within the seconds, in their order.
    // Asks interrupted() between rounds: once it is true the wait ends, and
    // what it returns says nothing.
    QList<WokenMachines::Machine> run(QList<WokenMachines::Machine> waiting, int seconds);
    // Ends a run at once, the round in flight with it: the probe leaves its
    // lookups and its thread behind as it goes.
    void stop();

private:
    AddressOf m_addressOf;
    Interrupted m_interrupted;
    QEventLoop* m_loop = nullptr;
};
