/*
 * Carries out the command line's words from left to right through the callbacks in BatchActions.
 * runBatchArguments() sorts each word, runSwitch() checks a switch's value and calls its action,
 * and the small parsers above them do the reading. A run ends early in two ways: false when it is
 * interrupted, or std::invalid_argument for a badly written switch. Either way, what earlier words
 * did stays done. The hasSwitch() queries only look at the list and run nothing.
 */
#include "BatchArguments.h"

#include "CommandLineWords.h"
#include "core/console/Console.h"
#include "core/i18n/LocalMessage.h"
#include "core/machines/MacText.h"
#include "core/text/AsciiText.h"
#include "core/text/ShownText.h"
#include "core/wake/WakeHost.h"
#include "core/wake/WakeTarget.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace {

using Word = CommandLineWord;

// The message for a bad wait spells out this bound, and waitSecondsOf() allows just its four
// digits; all three change together.
constexpr int kLongestWaitSeconds = 3600;

// Digits only, so a sign or a space is refused, and the length check comes before toInt() so that
// the number cannot overflow. "0005" gives 5; "0" and "3601" give none.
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

// A switch of ours written wrongly, with what is meant.
std::invalid_argument invalidSwitch(const Word& word, const QByteArray& argument)
{
    // Returned rather than thrown, so the throw stands at the caller, where it visibly ends the
    // path.
    return std::invalid_argument(
        localMessage("Session", QT_TRANSLATE_NOOP("Session", "Invalid switch \"%1\": write %2"),
                     {escapedControls(argument), word.expected}));
}

// The text after "NAME:", as given; none without the colon right after the name.
QByteArray valueOf(const Word& word, const QByteArray& argument)
{
    // For a name of five characters the colon must be at index 5 and the value starts at 6.
    // Nothing after the colon gives an empty value, which is left to the caller to judge.
    const auto length = qsizetype(std::strlen(word.name));
    if (argument.size() <= length || argument.at(length) != ':')
        throw invalidSwitch(word, argument);
    return argument.sliced(length + 1);
}

// "/EXIT:", "EXIT", "-exit", "/HELP=1": the first program's words, however
// written, are skipped without a word, a hint included.
bool isFirstProgramsWord(const QByteArray& argument)
{
    // Any number of leading slashes and dashes is dropped, then the word is cut at the first ':'
    // or '='. "/HELP=1" has start 1 and end 5, which leaves "HELP"; "//" leaves an empty word,
    // which matches nothing.
    qsizetype start = 0;
    while (start < argument.size() && (argument.at(start) == '/' || argument.at(start) == '-'))
        ++start;
    qsizetype end = start;
    while (end < argument.size() && argument.at(end) != ':' && argument.at(end) != '=')
        ++end;
    const QByteArray word = upperAscii(argument.sliced(start, end - start));
    return word == "EXIT" || word == "WAKEUP" || word == "HELP";
}

// A switch of ours; false when an interruption stopped it.
bool runSwitch(const Word& word, const QByteArray& argument, const BatchActions& actions)
{
    switch (word.id) {
    case Word::Id::Exit:
        // Does not end the loop by itself: later arguments still run unless interrupted() stops
        // them.
        actions.end();
        return true;
    case Word::Id::WakeUp:
        return actions.wakeTicked();
    case Word::Id::Verbose:
        // Taken where start-up began; only its form is checked here.
        if (upperAscii(argument) != word.name)
            throw invalidSwitch(word, argument);
        return true;
    case Word::Id::Wait: {
        // Two different errors: a missing colon throws from valueOf() with the expected form, a
        // bad number gets the message with the range.
        const std::optional<int> seconds = waitSecondsOf(valueOf(word, argument));
        if (!seconds)
            throw std::invalid_argument(localMessage(
                "Session",
                QT_TRANSLATE_NOOP("Session", "Invalid wait \"%1\": give 1 to 3600 seconds"),
                {argument}));
        return actions.wait(*seconds);
    }
    case Word::Id::Wake: {
        const QByteArray name = valueOf(word, argument);
        if (name.isEmpty())
            throw invalidSwitch(word, argument);
        return actions.wakeNamed(name);
    }
    case Word::Id::Host: {
        // Checked before the action is called, as the port is below, so a refused value never
        // replaces the one in use.
        const QByteArray host = valueOf(word, argument);
        if (!WakeHost::isValid(host))
            throw invalidSwitch(word, argument);
        actions.setHost(host);
        return true;
    }
    case Word::Id::Port: {
        const std::optional<quint16> port = parseWakePort(valueOf(word, argument));
        if (!port)
            throw invalidSwitch(word, argument);
        actions.setPort(*port);
        return true;
    }
    case Word::Id::Mac:
    case Word::Id::Help:
    case Word::Id::Version:
    case Word::Id::Listen:
    case Word::Id::Import:
    case Word::Id::ImportNeighbours:
    case Word::Id::Export:
        break; // no switches: ownSwitchOf never gives them
    }
    return true;
}

} // namespace

// Compares the whole argument, so "/exit" counts but "/EXIT:" and "EXIT" do not.
bool hasExitSwitch(const QList<QByteArray>& arguments)
{
    return hasSwitch(arguments, "/EXIT");
}

// upperSwitch must already be in capitals: only the arguments are converted, and a lower-case
// letter in it would never match.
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
        // Asked before each argument, so an interruption during one action keeps the next from
        // starting.
        if (actions.interrupted())
            return false;
        // The order decides: a word taken as a switch is never read as a MAC address, and only
        // what is neither can get the hint.
        if (const Word* word = ownSwitchOf(argument)) {
            if (!runSwitch(*word, argument, actions))
                return false;
        } else if (const std::optional<QByteArray> mac = macArgumentText(argument)) {
            if (!actions.wakeMac(*mac))
                return false;
        } else if (!argument.isEmpty() && !isFirstProgramsWord(argument) &&
                   actions.namesMachine(argument)) {
            // In one step: a "%1" in the argument stays as it is.
            const QString text = escapedControls(QString::fromLocal8Bit(argument));
            // Just a hint: nothing is sent and the loop goes on. A machine that is itself called
            // "exit" gets none, as the first program's words are ruled out before namesMachine()
            // is asked.
            writeConsoleLine(QCoreApplication::translate(
                                 "Session", "\"%1\" is not a MAC address: use /WAKE:\"%2\"")
                                 .arg(text, text));
        }
    }
    return true;
}
