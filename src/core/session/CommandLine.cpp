/*
 * Finds a switch by comparing whole arguments in upper case, so "/exit" matches "/EXIT" but
 * "/EXIT=1" does not.
 */
#include "CommandLine.h"

#include "core/text/AsciiText.h"

bool hasExitSwitch(const QList<QByteArray>& arguments)
{
    return hasSwitch(arguments, "/EXIT");
}

bool hasSwitch(const QList<QByteArray>& arguments, const QByteArray& upperSwitch)
{
    for (const QByteArray& argument : arguments) {
        if (upperAscii(argument) == upperSwitch)
            return true;
    }
    return false;
}
