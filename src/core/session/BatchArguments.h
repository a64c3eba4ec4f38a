#pragma once

#include <QByteArray>
#include <QList>

#include <functional>

// The program's own arguments, switches in any letter case, each named by
// the one list of CommandLineWords: "/EXIT", "/WAKEUP", "/WAKE:name",
// "/HOST:address", "/PORT:n", "/WAIT:seconds", a MAC address in one of its
// forms, and "/VERBOSE" (read by the session before the others). Anything
// else is ignored, as the first program ignored it.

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
    // "/WAKE:name", the name as given (not empty).
    std::function<bool(const QByteArray& name)> wakeNamed;
    // "/HOST:" and "/PORT:", for the MAC arguments after them.
    std::function<void(const QByteArray& hostText)> setHost;
    std::function<void(quint16 port)> setPort;
    // Whether a text is the name of an entry or a group: such an argument
    // gets a hint.
    std::function<bool(const QByteArray& text)> namesMachine;
    std::function<bool()> interrupted; // asked before each argument
};

// The arguments left to right. A switch of ours written wrongly throws
// std::invalid_argument with what is meant ("Invalid switch ...", "Invalid
// wait ..."), and so ends the run as the first error of a step does: it
// propagates, and the rest are not handled. An argument that is skipped but
// names a machine or group gets a line on standard error.
// Returns false when an interruption cut the arguments short.
bool runBatchArguments(const QList<QByteArray>& arguments, const BatchActions& actions);
