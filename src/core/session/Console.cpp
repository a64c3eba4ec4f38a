#include "Console.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

void writeConsoleLine(const QString& text)
{
    const QByteArray line = (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
#ifdef Q_OS_UNIX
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
#else
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
#endif
}

void setApplicationTitle(const QString& title)
{
    QCoreApplication::setApplicationName(title);
}

QString applicationTitle()
{
    return QCoreApplication::applicationName();
}
