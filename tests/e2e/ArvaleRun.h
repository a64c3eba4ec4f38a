#pragma once

#include "SettingsText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>

#ifndef Q_OS_WIN
#include <sys/types.h>
#endif

class QUdpSocket;

#ifdef Q_OS_WIN
using ArvaleProcess = void*; // the process handle
#else
using ArvaleProcess = pid_t;
#endif

// A copy of the real executable in a temporary folder of its own, run with
// raw byte arguments, its datagrams caught on 127.0.0.1 UDP port 80.
// On Windows the arguments are words of the command line the program cuts
// itself: each goes as given, in double quotes only when it is empty or
// holds a blank or control character and no quote of its own.
class ArvaleRun
{
public:
    using Process = ArvaleProcess;

    struct Result
    {
        bool finished = false; // false: killed after the time limit
        bool crashed = false;  // ended by a signal
        int exitCode = -1;
        long peakMemoryKb = 0; // the child's peak resident set, as last seen running
        QByteArray standardOutput;
        QByteArray standardError;
        QList<QByteArray> datagrams;
        // The titles of the boxes runToFailure answered, in order.
        QStringList boxesAnswered;
    };

    // None: no platform variable. Headless on Linux without a display; on
    // Windows the real desktop. Unseen: no platform variable and a desktop
    // nobody sees: on Windows a window station of the test's own, as a
    // service or a task run while nobody is logged on has; elsewhere None.
    enum class Display
    {
        Offscreen,
        None,
        X11, // the server named by setX11Display
        Unseen
    };
    // The displays a run that fails is tried under, each with a name for a
    // table's row: offscreen, unseen, and on Windows the real desktop, whose
    // boxes runToFailure answers.
    static QList<std::pair<const char*, Display>> failureDisplays();
    // What runToFailure answers of a run that shows one box with that title,
    // under a display of failureDisplays(): the box on the desktop of
    // Windows, nothing elsewhere.
    static QStringList boxesSeen(Display display, const char* title);

    // Arvale.exe on Windows, Arvale elsewhere.
    explicit ArvaleRun(const QString& executableName = defaultName());
    // The copy goes into the given folder (which must exist) instead; what
    // the run writes to standard error still goes to a temporary folder, so
    // the given one may be read-only or full.
    ArvaleRun(const QString& executableName, const QString& folder);
    // The copy goes into a new folder inside the temporary one, which then
    // holds only the program and what the program itself makes there.
    struct OwnFolder
    {
    };
    ArvaleRun(const QString& executableName, OwnFolder);
    ~ArvaleRun();

    static QString defaultName();
    // What an undisturbed "/EXIT" run of a fresh copy makes of these settings.
    static QByteArray savedAfterExit(const QByteArray& settings);

    bool isValid() const { return m_valid; }
    QString folder() const { return m_folder; }
    QString executablePath() const;
    QString settingsPath() const;

    void writeSettings(const QByteArray& content) const;
    QByteArray readSettings() const;

    // Runs to the end (or kills after timeoutMs) with a receiver on 127.0.0.1:80.
    // Standard output and error are caught in files outside the folder.
    Result run(const QList<QByteArray>& arguments, Display display = Display::Offscreen,
               int timeoutMs = 60000) const;
    // A run that is to end on an error, as run() but killed when it has not
    // ended within 20 s, far beyond the second such a run takes under Wine.
    // On the real desktop of Windows each box is answered with Enter once it
    // is on the screen, as its user would: a box is a window that shows after
    // the run has written to standard error, where every error goes before
    // its box; one shown before (the main window) is left alone.
    Result runToFailure(const QList<QByteArray>& arguments, Display display) const;

    // For tests that end the program themselves: start() does not wait and
    // binds no receiver; wait() reaps the process (killing it after timeoutMs).
    Process start(const QList<QByteArray>& arguments, Display display = Display::Offscreen) const;
    Result wait(Process process, int timeoutMs = 60000) const;
    // What a started run has written so far, for tests that answer it.
    QByteArray standardOutputSoFar() const;
    QByteArray standardErrorSoFar() const;

    // Runs the program without the capabilities that let root pass over
    // permission bits, so that a folder's mode stops it as it stops any user.
    // Linux only.
    void setBoundByPermissions(bool bound) { m_boundByPermissions = bound; }
    // Runs the program in a network namespace of its own whose loopback is
    // down: every send to 127.0.0.1 is refused.
    void setNetworkDown(bool down) { m_networkDown = down; }
    // Standard error is a pipe nobody reads: a write there fails with EPIPE
    // (and raises SIGPIPE), as after `2>&1 | true`.
    void setStandardErrorClosed(bool closed) { m_stderrClosed = closed; }
    // Runs the program as another user: that user and group id, with those
    // supplementary groups and no capability. Linux only, as root.
    struct User
    {
        unsigned uid = 0;
        unsigned gid = 0;
        QList<unsigned> groups;
    };
    void setUser(const User& user) { m_user = user; }
    // The most descriptors the program may have open (soft and hard limit),
    // as `ulimit -n` sets them; 0 leaves this process's limit. POSIX only:
    // Windows has no such limit.
    void setDescriptorLimit(int limit) { m_descriptorLimit = limit; }
    // The X display for Display::X11, e.g. ":57".
    void setX11Display(const QByteArray& display) { m_x11Display = display; }
    // "NAME=value" entries added to the run's environment, after the display's.
    void setEnvironment(const QList<QByteArray>& entries) { m_environment = entries; }

private:
    void install();
    // Starts and reaps the run with a receiver bound first.
    Result collect(const QList<QByteArray>& arguments, Display display, int timeoutMs,
                   bool answerBoxes) const;
    // wait(), answering boxes where the platform shows them.
    Result reap(Process process, int timeoutMs, bool answerBoxes) const;
    QString stdoutPath() const { return m_dir.filePath(QStringLiteral("stdout.txt")); }
    QString stderrPath() const { return m_dir.filePath(QStringLiteral("stderr.txt")); }

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_name;
    bool m_valid = false;
    bool m_boundByPermissions = false;
    bool m_networkDown = false;
    bool m_stderrClosed = false;
    int m_descriptorLimit = 0;
    QByteArray m_x11Display;
    std::optional<User> m_user;
    QList<QByteArray> m_environment;
};
