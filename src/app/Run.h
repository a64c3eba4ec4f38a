#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class EndSignals;
class MainWindow;
class ProgramStart;
class Session;

// One run of the program, and the one place its order is written. start():
// the application object (a QApplication only where a window can be seen),
// the end signals, the session's start-up (load, then the arguments), the
// window over it. exec(): the window shows and the loop runs until the end is
// asked for. finish(): the window goes (the help window first), only here and
// once the loop has returned, so that no handler of its is running; then the
// session saves; the exit status. Every error is reported as the run stands:
// a box where one can be seen, and a line on standard error.
class Run
{
public:
    // programName is all Qt is given, so it can neither take nor change the
    // user's arguments.
    Run(char* programName, const QList<QByteArray>& arguments);
    ~Run();

    // A run inside a test: its application object (then no signal handler and
    // no save at a sudden exit are installed), the executable given instead of
    // the program's own, a window even where nobody sees it. Before start().
    void setExecutable(const std::filesystem::path& executable) { m_executable = executable; }
    void setWindowWhereNobodySees(bool window) { m_windowAlways = window; }

    // False when an error ended start-up; it has been reported, and finish()
    // gives the status without saving.
    bool start();
    void exec();
    int finish();

    Session* session() const { return m_session.get(); }
    MainWindow* window() const { return m_window.get(); }
    // The message of the save's failure in finish(), empty when it succeeded.
    QString saveFailure() const { return m_saveFailure; }

private:
    bool startSession();
    void buildWindow();
    void reportError(const QString& message);

    char* m_programName;
    QList<QByteArray> m_arguments;
    std::optional<std::filesystem::path> m_executable;
    bool m_windowAlways = false;
    bool m_headless = false;
    bool m_started = false;
    bool m_looping = false;
    bool m_finished = false;
    int m_status = 0;
    QString m_saveFailure;

    // Declared in the order they are made; they go in reverse.
    std::unique_ptr<ProgramStart> m_start; // none when the test made its own application
    std::unique_ptr<EndSignals> m_endSignals;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindow> m_window;
};
