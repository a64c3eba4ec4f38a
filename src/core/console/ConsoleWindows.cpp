#include "Console.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>

void writeConsoleLine(const QString& text)
{
    const QByteArray line = (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString writeOutputLine(const QByteArray& line)
{
    const QByteArray whole = line + '\n';
    errno = 0;
    const bool written =
        std::fwrite(whole.constData(), 1, size_t(whole.size()), stdout) == size_t(whole.size());
    if (std::fflush(stdout) == 0 && written)
        return QString();
    // The C library's reason: a pipe without reader is EPIPE, a full disk ENOSPC.
    const int error = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    return QString::fromLocal8Bit(std::strerror(error));
}
