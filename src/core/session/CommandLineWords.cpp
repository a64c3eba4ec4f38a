/*
 * Holds one constant table of the command line's words and answers questions about it: by Id, by
 * the switch an argument is written as, or by a command's exact text. Lookups hand out pointers
 * and references into the table, which stay valid for the whole run, and null where no word fits.
 * The --help text is built from the same rows, so a new row shows up there without further code.
 */
#include "CommandLineWords.h"

#include "core/text/AsciiText.h"

#include <QCoreApplication>

#include <array>

namespace {

using Id = CommandLineWord::Id;
using Kind = CommandLineWord::Kind;

// In the order of CommandLineWord::Id, which commandLineWord() indexes; the
// reference's lines stay within 80 columns in English.
const std::array<CommandLineWord, 14> kWords{{
    {Id::Mac,
     Kind::Mac,
     "",
     {},
     "MAC",
     QT_TRANSLATE_NOOP("Usage", "wake it: 0123456789AA, 01:23:45:67:89:AA, 0123.4567.89AA"),
     nullptr},
    {Id::WakeUp,
     Kind::Switch,
     "/WAKEUP",
     {},
     "/WAKEUP",
     QT_TRANSLATE_NOOP("Usage", "wake the computers ticked in the list"),
     nullptr},
    {Id::Wake,
     Kind::SwitchWithValue,
     "/WAKE",
     {},
     "/WAKE:name",
     QT_TRANSLATE_NOOP("Usage", "wake the computers of that name or group"),
     "/WAKE:name, the name of a machine or a group"},
    {Id::Host,
     Kind::SwitchWithValue,
     "/HOST",
     {},
     "/HOST:address",
     QT_TRANSLATE_NOOP("Usage", "send the MAC addresses after it to that address"),
     "/HOST:address, an address, a host name or *"},
    {Id::Port,
     Kind::SwitchWithValue,
     "/PORT",
     {},
     "/PORT:n",
     QT_TRANSLATE_NOOP("Usage", "send the MAC addresses after it to that UDP port"),
     "/PORT:n, n from 1 to 65535"},
    {Id::Wait,
     Kind::SwitchWithValue,
     "/WAIT",
     {},
     "/WAIT:seconds",
     QT_TRANSLATE_NOOP("Usage", "wait up to 1 to 3600 s for the woken computers to answer"),
     "/WAIT:seconds, seconds from 1 to 3600"},
    {Id::Verbose,
     Kind::Switch,
     "/VERBOSE",
     {},
     "/VERBOSE",
     QT_TRANSLATE_NOOP("Usage", "print a line for each datagram sent"),
     "/VERBOSE, alone"},
    {Id::Exit,
     Kind::Switch,
     "/EXIT",
     {},
     "/EXIT",
     QT_TRANSLATE_NOOP("Usage", "end the program when done"),
     nullptr},
    {Id::Help,
     Kind::Command,
     "--help",
     {"-h", "/?"},
     "--help, -h, /?",
     QT_TRANSLATE_NOOP("Usage", "print this text"),
     nullptr},
    {Id::Version,
     Kind::Command,
     "--version",
     {"-V", nullptr},
     "--version, -V",
     QT_TRANSLATE_NOOP("Usage", "print the version"),
     nullptr},
    {Id::Listen,
     Kind::Command,
     "--listen",
     {},
     "--listen [port ...]",
     QT_TRANSLATE_NOOP("Usage", "print what arrives on UDP ports (7, 9 and 80)"),
     nullptr},
    {Id::Import,
     Kind::Command,
     "--import",
     {},
     "--import FILE",
     QT_TRANSLATE_NOOP("Usage", "add the machines of a list file (- for standard input)"),
     "--import FILE, or - for standard input"},
    {Id::ImportNeighbours,
     Kind::Command,
     "--import-neighbours",
     {},
     "--import-neighbours",
     QT_TRANSLATE_NOOP("Usage", "add the machines of the system's neighbour table"),
     nullptr},
    {Id::Export,
     Kind::Command,
     "--export",
     {},
     "--export FILE",
     QT_TRANSLATE_NOOP("Usage", "write the list as CSV (- for standard output)"),
     "--export FILE, or - for standard output"},
}};

// The reference's column of forms: the longest form and two blanks, so that
// a form with a blank of its own still stands apart from its meaning.
constexpr int kFormColumn = 21;

} // namespace

std::span<const CommandLineWord> commandLineWords()
{
    return kWords;
}

// Takes the Id's number as the row index, without a check: Mac is 0 and row 0, Export is 13 and
// row 13. A new Id therefore needs its row at the same place in kWords, or this returns another
// word's row.
const CommandLineWord& commandLineWord(CommandLineWord::Id id)
{
    return kWords[static_cast<size_t>(id)];
}

const CommandLineWord* ownSwitchOf(const QByteArray& argument)
{
    // "/wake:name" gives end 5 and the name "/WAKE"; with no ':' or '=' the whole argument is the
    // name.
    qsizetype end = 0;
    while (end < argument.size() && argument.at(end) != ':' && argument.at(end) != '=')
        ++end;
    const QByteArray name = upperAscii(argument.first(end));
    // The kind test also keeps out the Mac row, whose name is empty: an empty argument, or one
    // such as ":7", would otherwise match it.
    for (const CommandLineWord& word : kWords) {
        if ((word.kind != Kind::Switch && word.kind != Kind::SwitchWithValue) || name != word.name)
            continue;
        // "/WAKEUP:" and "/EXIT=1" stay the first program's words, skipped;
        // any other of ours with something after its name is ours, wrongly written.
        const bool firstProgramsWord = word.id == Id::WakeUp || word.id == Id::Exit;
        return firstProgramsWord && end != argument.size() ? nullptr : &word;
    }
    return nullptr;
}

// Letter case counts here, unlike in ownSwitchOf(): "-V" is the version command, "-v" is nothing.
const CommandLineWord* commandNamed(const QByteArray& text)
{
    for (const CommandLineWord& word : kWords) {
        if (word.kind != Kind::Command)
            continue;
        if (text == word.name)
            return &word;
        // A null alias is an unused slot. Qt holds a null C string equal to an empty QByteArray,
        // so without the test an empty text would pass for a command.
        for (const char* alias : word.aliases) {
            if (alias && text == alias)
                return &word;
        }
    }
    return nullptr;
}

QString referenceText()
{
    QString text =
        QCoreApplication::translate("Usage", "Switches and commands:") + QLatin1Char('\n');
    // Padding to 21 does not cut a longer form, it only lets its meaning slip out of the column.
    // The two blanks and the column leave 57 of 80 columns for the English meaning.
    for (const CommandLineWord& word : kWords) {
        text += QStringLiteral("  ") + QString::fromLatin1(word.form).leftJustified(kFormColumn) +
                QCoreApplication::translate("Usage", word.meaning) + QLatin1Char('\n');
    }
    return text;
}
