#include "ProcessArguments.h"

#include <QString>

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

std::filesystem::path pathOfArgument(const QByteArray& argument)
{
    return std::filesystem::path(QString::fromLocal8Bit(argument).toStdWString());
}

// "-" is the way to name it here.
bool namesStandardOutput(const std::filesystem::path& path)
{
    Q_UNUSED(path);
    return false;
}
