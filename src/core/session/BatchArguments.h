#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// The program's own arguments, in any letter case: "/EXIT", "/WAKEUP",
// "/WAIT:seconds", a MAC text of 12 hexadecimal digits, and "/VERBOSE" (read
// by the session before the others). Anything else is ignored.

// True when the list holds "/EXIT" in any letter case.
bool hasExitSwitch(const QList<QByteArray>& arguments);

// True when the list holds the switch (upper case) in any letter case.
bool hasSwitch(const QList<QByteArray>& arguments, const QByteArray& upperSwitch);

// What each argument does. A step that returns false was stopped by an
// interruption: the arguments after it are not handled.
struct BatchActions
{
    std::function<void()> end;             // "/EXIT"
    std::function<bool()> wakeTicked;      // "/WAKEUP"
    std::function<bool(int seconds)> wait; // "/WAIT:seconds", 1 to 3600
    // A MAC argument, its 12 digits in upper case.
    std::function<bool(const QByteArray& macText)> wakeMac;
    std::function<bool()> interrupted; // asked before each argument
};

// The arguments left to right. A wait of no valid length throws
// std::invalid_argument "Invalid wait ...", and so ends the run as the first
// error of a step does: it propagates, and the rest are not handled.
// Returns false when an interruption cut the arguments short.
bool runBatchArguments(const QList<QByteArray>& arguments, const BatchActions& actions);
