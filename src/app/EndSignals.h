#pragma once

#include <QObject>

// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in the terminal)
// become a request to end the normal way, with the save. The handler only
// sets a flag and writes a byte to a pipe: the flag stops a long wake walk
// between packets, the pipe wakes the event loop. Further signals while the
// program ends change nothing. On Windows the console's Ctrl+C, Ctrl+Break
// and close do the same, where the run has a console.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // Async-signal-safe to set, cheap to test anywhere.
    static bool caught();

Q_SIGNALS:
    void received(int signal);

private:
    QObject* m_notifier = nullptr; // wakes the loop: a socket's or an event's
};
