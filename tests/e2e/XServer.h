/*
 * Starts a private Xvfb for a test and drives the windows on it through xdotool. The constructor
 * picks the display number and waits until clients can connect, so a test should look at
 * isRunning() before it sends input. The input methods each build an argument list for xdotool(),
 * which tells the child process about the display through its environment and leaves the test's
 * own as it was. The destructor ends the server through stop().
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include <unistd.h>

// An X server of the test's own, on a display number nobody else holds.
class XServer
{
public:
    XServer()
    {
        // The process id spreads tests that run side by side over the starting numbers 100 to 599:
        // process 1234 begins at 100 + 234 = 334.
        for (int number = 100 + getpid() % 500; number < 1000; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = ":" + QByteArray::number(number);
            m_process.start(QStringLiteral("Xvfb"),
                            {QString::fromLatin1(m_display), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1024x768x24")});
            if (!m_process.waitForStarted(10000))
                return;
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            // A started process is not yet a server: the socket file shows that it listens.
            // Without one after ten seconds the next number is tried.
            if (QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000))
                return;
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    ~XServer() { stop(); }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QByteArray display() const { return m_display; }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    // One xdotool command on this display; true when it succeeded.
    bool xdotool(const QStringList& arguments) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit &&
               tool.exitCode() == 0;
    }

    // Keys as xdotool names them ("space", "ctrl+q").
    bool key(const QString& keys) const { return xdotool({QStringLiteral("key"), keys}); }

    bool waitForWindow(const QString& name) const
    {
        // With --sync the search blocks until a window matches, so the limit is the 30 seconds in
        // xdotool(). The name is used as a regular expression.
        return xdotool({QStringLiteral("search"), QStringLiteral("--sync"),
                        QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QLatin1Char('^') + name + QLatin1Char('$')});
    }

    bool click(int x, int y) const
    {
        return xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                        QStringLiteral("click"), QStringLiteral("1")});
    }

    bool type(const QString& text) const
    {
        return xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"),
                        QStringLiteral("--delay"), QStringLiteral("5"), text});
    }

private:
    QProcess m_process;
    QByteArray m_display;
};
