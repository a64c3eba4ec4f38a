/*
 * Writes and reads the standard streams through the C library. Each write is flushed before its
 * function returns, so a failure buffering would hide shows up in the call that caused it.
 */
#include "Console.h"

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>

void writeConsoleLine(const QString& text)
{
    const QByteArray line = (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

QString writeOutputLine(const QByteArray& line)
{
    const QByteArray whole = line + '\n';
    // Cleared so that an older error is not reported as this write's reason.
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

QString writeOutputBytes(const QByteArray& bytes)
{
    // Text mode would make each LF a CR LF.
    std::fflush(stdout);
    // The flush above sends earlier text out in the old mode.
    const int mode = _setmode(_fileno(stdout), _O_BINARY);
    errno = 0;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // Flushed while still binary: bytes left in the buffer would go out in the restored mode.
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno != 0 ? errno : EIO;
    if (mode != -1)
        _setmode(_fileno(stdout), mode);
    if (written && flushed)
        return QString();
    std::clearerr(stdout);
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<QByteArray> readStandardInput()
{
    // In text mode CR LF would shrink to LF and a Ctrl+Z would end the input.
    _setmode(_fileno(stdin), _O_BINARY);
    QByteArray bytes;
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        bytes.append(buffer, qsizetype(n));
    // fread gives 0 both at the end and on an error; after an error the bytes already read are
    // dropped.
    if (std::ferror(stdin))
        return std::nullopt;
    return bytes;
}
