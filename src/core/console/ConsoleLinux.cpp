#include "Console.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// The system's reason when the line could not be written whole.
QString writeWhole(int fd, const QByteArray& line)
{
    // One write for the whole line, so that lines of concurrent runs never
    // interleave; no stdio buffer holds a line back.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A pipe made non-blocking by another program is full, not failed.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable = {fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
            continue;
        }
        if (n < 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        done += n;
    }
    return QString();
}

} // namespace

void writeConsoleLine(const QString& text)
{
    writeWhole(STDERR_FILENO,
               (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n');
}

QString writeOutputLine(const QByteArray& line)
{
    return writeWhole(STDOUT_FILENO, line + '\n');
}

QString writeOutputBytes(const QByteArray& bytes)
{
    return writeWhole(STDOUT_FILENO, bytes);
}

std::optional<QByteArray> readStandardInput()
{
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}
