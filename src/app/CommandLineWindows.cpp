/*
 * Takes the user's arguments from the process's own ANSI command line, not from argv.
 */
#include "CommandLine.h"

#include <windows.h>

QList<QByteArray> userArguments(int argc, char** argv)
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    QList<QByteArray> arguments = cutCommandLine(QByteArray(GetCommandLineA()));
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}
