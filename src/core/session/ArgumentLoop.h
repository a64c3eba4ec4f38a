#pragma once

#include <QByteArray>
#include <QList>

// What the argument loop needs of the main window.
class ArgumentTarget
{
public:
    virtual ~ArgumentTarget() = default;
    virtual void RequestEnd() = 0;
    virtual void wakeCheckedEntries() = 0;
    virtual QByteArray HostText() const = 0;
    virtual void sendMagicPacket(const QByteArray& hostText, const QByteArray& macText) = 0;
};

// Arguments after the program name, left to right, each once. Errors propagate.
void runArguments(const QList<QByteArray>& arguments, ArgumentTarget& target);

// True when the list holds "/EXIT" in any letter case.
bool hasExitSwitch(const QList<QByteArray>& arguments);
