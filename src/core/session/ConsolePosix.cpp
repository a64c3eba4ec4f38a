#include "Console.h"

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

void writeConsoleLine(const QString& text)
{
    const QByteArray line = (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    // One write for the whole line, so that lines of concurrent runs never
    // interleave; no stdio buffer holds a line back.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n =
            ::write(STDERR_FILENO, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += n;
    }
}
