#pragma once

#include <QByteArray>
#include <QString>

#include <span>

// Every switch and command of the command line, in the order of the
// reference that --help prints. The parser, --help and the tests all read
// this one list, so that none of them knows a word the others do not.
struct CommandLineWord
{
    enum class Id
    {
        Mac,
        WakeUp,
        Wake,
        Host,
        Port,
        Wait,
        Verbose,
        Exit,
        Help,
        Version,
        Listen,
        Import,
        ImportNeighbours,
        Export
    };
    enum class Kind
    {
        Mac,             // no name: a MAC address in one of its forms
        Switch,          // "/EXIT", alone
        SwitchWithValue, // "/WAKE:name"
        Command          // "--import FILE", first on the line
    };

    Id id;
    Kind kind;
    const char* name;       // "/WAKE", "--import"; switches in upper case
    const char* aliases[2]; // other names of a command, or null
    const char* form;       // as the reference and the man page write it
    const char* meaning;    // the reference's line, in the "Usage" context
    const char* expected;   // for a switch written wrongly: what to write
};

std::span<const CommandLineWord> commandLineWords();
const CommandLineWord& commandLineWord(CommandLineWord::Id id);

// The switch of ours the argument is written as, well or wrongly: its text up
// to the first ':' or '=' is the switch's name, in any case. Null for
// anything else, "/WAKEUP:" and "/EXIT=1" included: the first program's own
// words keep its rule.
const CommandLineWord* ownSwitchOf(const QByteArray& argument);
// The command that the text names exactly, by its name or an alias; null
// for anything else.
const CommandLineWord* commandNamed(const QByteArray& text);

// The reference of every word, a heading and one line each, in the
// language of the translation installed, each line ended by a line break.
QString referenceText();
