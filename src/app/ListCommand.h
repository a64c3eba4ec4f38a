#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The list's commands, each the whole command line as --help is:
// "--import FILE", "--import-neighbours" and "--export FILE". None opens a
// window. An import appends to the list and, when it added anything, saves
// the settings file by the usual save (lock, atomic replace); an export
// writes FILE alone. FILE "-" is standard input or output. The lines it did
// not take go to standard error, the summary to standard output (to standard
// error when the CSV went there), an error to standard error as every error
// of the program; the status is 0, or 1 on an error. "--import" or "--export"
// first without exactly one file is such an error, before anything is read.
class ListCommand
{
public:
    // Nothing when the arguments are no such command.
    static std::optional<ListCommand> requested(const QList<QByteArray>& arguments);

    int run(char* programName) const;

private:
    enum class Kind
    {
        Import,
        ImportNeighbours,
        Export
    };
    ListCommand(Kind kind, const QByteArray& file, qsizetype files = 1)
        : m_kind(kind), m_file(file), m_files(files)
    {}

    Kind m_kind;
    QByteArray m_file;
    qsizetype m_files; // given after the command: one, or the error's count
};
