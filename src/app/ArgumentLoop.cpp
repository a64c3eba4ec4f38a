/*
 * Walks the arguments in order and turns each into a call on the target; an argument that matches
 * nothing is passed over in silence.
 */
#include "ArgumentLoop.h"

#include "CommandLine.h"
#include "wake/MacText.h"

void RunArguments(const QList<QByteArray>& arguments, ArgumentTarget& target)
{
    // A copy: the sends dispatch events, and the caller's list must not shift
    // under the loop.
    const QList<QByteArray> list = arguments;
    for (const QByteArray& argument : list) {
        const QByteArray upper = UpperAscii(argument);
        if (upper == "/EXIT") {
            // No break here: arguments after "/EXIT" are still handled.
            target.RequestEnd();
        } else if (upper == "/WAKEUP") {
            target.WakeCheckedEntries();
        } else if (CheckMacText(upper) == 0) {
            // Asked for anew at each MAC, as an earlier send may have dispatched events.
            const QByteArray hostText = target.HostText();
            target.SendMagicPacket(hostText, upper);
        }
    }
}

bool HasExitSwitch(const QList<QByteArray>& arguments)
{
    for (const QByteArray& argument : arguments) {
        if (UpperAscii(argument) == "/EXIT")
            return true;
    }
    return false;
}
