#include "OutputWatch.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

OutputWatch::OutputWatch(QObject* parent) : QObject(parent)
{
    struct stat status = {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode))
        return;
    // The writing end of a pipe is never readable; it reports an error once
    // no reader is left, which wakes a watch for reading.
    auto* notifier = new QSocketNotifier(STDOUT_FILENO, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
        notifier->setEnabled(false);
        pollfd output = {STDOUT_FILENO, 0, 0};
        if (::poll(&output, 1, 0) == 1 && (output.revents & POLLERR))
            Q_EMIT gone(QString::fromLocal8Bit(std::strerror(EPIPE)));
        // Anything else (a FIFO opened for reading too) is not watched.
    });
}
