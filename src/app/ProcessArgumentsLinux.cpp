#include "ProcessArguments.h"

QList<QByteArray> userArguments(int argc, char** argv)
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

std::filesystem::path pathOfArgument(const QByteArray& argument)
{
    return std::filesystem::path(argument.toStdString());
}
