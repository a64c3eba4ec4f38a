#include "CommandLine.h"

QByteArray upperAscii(const QByteArray& text)
{
    QByteArray upper = text;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
    }
    return upper;
}

bool hasExitSwitch(const QList<QByteArray>& arguments)
{
    for (const QByteArray& argument : arguments) {
        if (upperAscii(argument) == "/EXIT")
            return true;
    }
    return false;
}
