/*
 * Writes each line and its line end in one stdio call, then flushes so that nothing waits in the
 * buffer. Results are ignored, which drops a failed line.
 */
#include "Console.h"

#include <QByteArray>

#include <cstdio>

void writeConsoleLine(const QString& text)
{
    const QByteArray line = (applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void writeOutputLine(const QByteArray& line)
{
    const QByteArray whole = line + '\n';
    std::fwrite(whole.constData(), 1, size_t(whole.size()), stdout);
    std::fflush(stdout);
}
