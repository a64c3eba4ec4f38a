#include "BatchArguments.h"

#include "core/i18n/LocalMessage.h"
#include "core/machines/MacText.h"
#include "core/text/AsciiText.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

const QByteArray kWaitSwitch = QByteArrayLiteral("/WAIT:");
constexpr int kLongestWaitSeconds = 3600;

std::optional<int> waitSecondsOf(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int seconds = text.toInt();
    if (seconds < 1 || seconds > kLongestWaitSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace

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

bool runBatchArguments(const QList<QByteArray>& arguments, const BatchActions& actions)
{
    // A copy: the sends dispatch events, and the caller's list must not shift
    // under the loop.
    const QList<QByteArray> list = arguments;
    for (const QByteArray& argument : list) {
        if (actions.interrupted())
            return false;
        const QByteArray upper = upperAscii(argument);
        if (upper == "/EXIT") {
            actions.end();
        } else if (upper == "/WAKEUP") {
            if (!actions.wakeTicked())
                return false;
        } else if (upper.startsWith(kWaitSwitch)) {
            const std::optional<int> seconds = waitSecondsOf(upper.sliced(kWaitSwitch.size()));
            if (!seconds)
                throw std::invalid_argument(localMessage(
                    "Session",
                    QT_TRANSLATE_NOOP("Session", "Invalid wait \"%1\": give 1 to 3600 seconds"),
                    {argument}));
            if (!actions.wait(*seconds))
                return false;
        } else if (checkMacText(upper) == MacTextCheck::Valid) {
            if (!actions.wakeMac(upper))
                return false;
        }
    }
    return true;
}
