/*
 * Matches switches without regard to ASCII letter case by raising only the argument, so the switch
 * passed in must already be upper case.
 */
#include "CommandLine.h"

QByteArray upperAscii(const QByteArray& text)
{
    QByteArray upper = text;
    for (char& c : upper) {
        // 'a' is 0x61 and 'A' is 0x41.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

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
