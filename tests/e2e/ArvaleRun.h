#pragma once

#include "SettingsText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

class QUdpSocket;

// A copy of the real executable in a temporary folder of its own, run with
// raw byte arguments, its datagrams caught on 127.0.0.1 UDP port 80.
class ArvaleRun
{
public:
    struct Result
    {
        bool finished = false; // false: killed after the time limit
        bool crashed = false;  // ended by a signal
        int exitCode = -1;
        long peakMemoryKb = 0; // the child's peak resident set
        QByteArray standardError;
        QList<QByteArray> datagrams;
    };

    enum class Display
    {
        Offscreen,
        None
    };

    explicit ArvaleRun(const QString& executableName = QStringLiteral("Arvale"));
    ~ArvaleRun();

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString executablePath() const;
    QString settingsPath() const;

    void writeSettings(const QByteArray& content) const;
    QByteArray readSettings() const;

    // Runs to the end (or kills after timeoutMs) with a receiver on 127.0.0.1:80.
    Result run(const QList<QByteArray>& arguments, Display display = Display::Offscreen,
               int timeoutMs = 60000) const;

    // For tests that end the program themselves: start() does not wait and
    // binds no receiver; wait() reaps the process (killing it after timeoutMs).
    pid_t start(const QList<QByteArray>& arguments, Display display = Display::Offscreen) const;
    Result wait(pid_t pid, int timeoutMs = 60000) const;

private:
    QString stderrPath() const { return m_dir.filePath(QStringLiteral("stderr.txt")); }

    QTemporaryDir m_dir;
    QString m_name;
    bool m_valid = false;
};
