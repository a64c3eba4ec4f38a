/*
 * Turns each argument into a call on the target: an end request, a wake of the ticked entries or a
 * packet for a MAC text. Other arguments are passed over silently.
 */
#include "ArgumentLoop.h"

#include "CommandLine.h"
#include "core/wake/MacText.h"

void runArguments(const QList<QByteArray>& arguments, ArgumentTarget& target)
{
    // A copy: the sends dispatch events, and the caller's list must not shift
    // under the loop.
    const QList<QByteArray> list = arguments;
    for (const QByteArray& argument : list) {
        const QByteArray upper = upperAscii(argument);
        if (upper == "/EXIT") {
            // The loop goes on, so arguments after this one are still handled.
            target.RequestEnd();
        } else if (upper == "/WAKEUP") {
            target.wakeCheckedEntries();
        } else if (checkMacText(upper) == 0) {
            // Read anew for each packet, as the text may differ by then.
            const QByteArray hostText = target.HostText();
            target.sendMagicPacket(hostText, upper);
        }
    }
}

bool hasExitSwitch(const QList<QByteArray>& arguments)
{
    for (const QByteArray& argument : arguments) {
        if (upperAscii(argument) == "/EXIT")
            return true;
    }
    return false;
}
