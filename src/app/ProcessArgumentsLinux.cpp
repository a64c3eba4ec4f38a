#include "ProcessArguments.h"

#include <sys/stat.h>
#include <unistd.h>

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

bool namesStandardOutput(const std::filesystem::path& path)
{
    struct stat named = {};
    struct stat output = {};
    return ::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
           named.st_dev == output.st_dev && named.st_ino == output.st_ino;
}
