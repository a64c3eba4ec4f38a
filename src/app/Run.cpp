#include "Run.h"

#include "DisplayChoice.h"
#include "EndSignals.h"
#include "ExecutablePath.h"
#include "ProgramStart.h"
#include "core/console/Console.h"
#include "core/console/ErrorBoxText.h"
#include "core/session/BatchArguments.h"
#include "core/session/Session.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

QString messageOf(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// Qt ends the process itself when the display goes away (exit(1) from the X
// connection); the session's state is whole at any moment, so it is saved then.
Session* g_unsavedSession = nullptr;

void saveOnSuddenExit()
{
    Session* session = std::exchange(g_unsavedSession, nullptr);
    if (!session)
        return;
    try {
        session->save(Session::Events::Hold);
    } catch (const std::exception& e) {
        writeConsoleLine(errorBoxText(messageOf(e)));
    } catch (...) {
        writeConsoleLine(QString());
    }
}

} // namespace

Run::Run(char* programName, const QList<QByteArray>& arguments)
    : m_programName(programName), m_arguments(arguments)
{}

Run::~Run()
{
    finish();
}

bool Run::start()
{
    QString pathError;
    if (!m_executable) {
        try {
            m_executable = executablePath();
        } catch (const std::exception& e) {
            pathError = messageOf(e);
        }
    }
    setTitleOfProgram(m_executable, m_programName);

    const DisplayChoice display = chooseDisplay();
    m_headless = display.headless;
    MessageBoxes::setHeadless(m_headless);
    MessageBoxes::setEnding(false);
    MessageBoxes::takeUnseenError();

    if (!QCoreApplication::instance()) {
        // An application made elsewhere (a test's) chose its language itself.
        m_start = std::make_unique<ProgramStart>(
            m_programName, m_headless ? ProgramStart::Kind::Console : ProgramStart::Kind::Window);
    }
    if (!display.unopened.isEmpty())
        writeConsoleLine(unopenedDisplayLine(display.unopened));
    if (!pathError.isNull()) {
        reportError(pathError);
        m_status = 1;
        return false;
    }
    if (!startSession()) {
        m_status = 1;
        return false;
    }
    m_started = true;

    // A script must not take a run cut short for one that did all it was asked.
    if (m_session->startCutShort()) {
        writeConsoleLine(QCoreApplication::translate(
            "Run", "ended by a signal before all arguments were handled"));
        m_status = 1;
    }
    if (m_headless && !m_windowAlways) {
        if (!hasExitSwitch(m_arguments) && !m_session->isEndRequested())
            writeConsoleLine(
                QCoreApplication::translate("Run", "no display: ending as with /EXIT"));
        m_session->requestEnd();
    } else if (!m_session->isInterrupted()) {
        buildWindow();
    }
    return true;
}

bool Run::startSession()
{
    try {
        m_session = std::make_unique<Session>();
        // The process's own ends, only where the run owns the process.
        if (m_start) {
            m_endSignals = std::make_unique<EndSignals>();
            m_session->setStopRequest([] { return EndSignals::caught(); });
            QObject::connect(m_endSignals.get(), &EndSignals::received, m_session.get(),
                             &Session::interrupt);
            // Before the loop runs, a box of start-up's would wait on.
            QObject::connect(m_endSignals.get(), &EndSignals::received, m_session.get(),
                             [] { MessageBoxes::setEnding(true); });
        }
        m_session->start(*m_executable, m_arguments);
    } catch (const std::exception& e) {
        reportError(messageOf(e));
        return false;
    } catch (...) {
        reportError(QString());
        return false;
    }
    if (m_start) {
        static bool registered = false;
        if (!std::exchange(registered, true))
            std::atexit(saveOnSuddenExit);
        g_unsavedSession = m_session.get();
    }
    QObject::connect(m_session.get(), &Session::endRequested, m_session.get(), [this] {
        // A box asked for now would close before anyone saw it: the loop is
        // leaving. quit() is only heard by a running loop; the session's mark
        // is what counts.
        if (m_window)
            MessageBoxes::setEnding(true);
        if (m_looping)
            QCoreApplication::quit();
    });
    if (EndSignals::caught() && m_endSignals)
        m_session->interrupt();
    return true;
}

void Run::buildWindow()
{
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(gui, &QGuiApplication::commitDataRequest, m_session.get(), [this] {
            try {
                m_session->save();
            } catch (const std::exception& e) {
                reportError(messageOf(e));
            }
        });
    }
    try {
        m_window = std::make_unique<MainWindow>(*m_session);
    } catch (const std::exception& e) {
        reportError(messageOf(e));
        m_status = 1;
        m_session->requestEnd();
    }
}

void Run::exec()
{
    if (!m_started)
        return;
    if (m_window)
        m_window->show();
    if (m_session->isEndRequested()) {
        // The window shows for a moment, as it would after an "/EXIT".
        QCoreApplication::processEvents();
        return;
    }
    m_looping = true;
    while (!m_session->isEndRequested())
        QCoreApplication::exec();
    m_looping = false;
}

int Run::finish()
{
    if (std::exchange(m_finished, true) || !m_started)
        return m_status;
    m_window.reset();
    g_unsavedSession = nullptr;
    // The loop has ended: a box can be shown again, and one that could not
    // be shown counts as a failure of the run.
    MessageBoxes::setEnding(false);
    if (MessageBoxes::takeUnseenError())
        m_status = 1;
    try {
        m_session->save(Session::Events::Hold);
    } catch (const std::exception& e) {
        m_saveFailure = messageOf(e);
        reportError(m_saveFailure);
        m_status = 1;
    } catch (...) {
        reportError(QString());
        m_status = 1;
    }
    // Sent, but not every machine answered: a script tells it from an error.
    if (m_status == 0 && m_session->someDidNotAnswer())
        m_status = 2;
    if (m_start && m_session->lookupLeftWaiting()) {
        // Qt waits for its lookup threads when the application object goes,
        // and a silent name server holds one for many seconds: the run is
        // over, saved and reported, so the process leaves without it.
        std::fflush(nullptr);
        std::_Exit(m_status);
    }
    return m_status;
}

// With a display the error box shows it (and standard error has it too);
// headless it is one line on standard error.
void Run::reportError(const QString& message)
{
    // After a signal (a logout, a script's timeout) nobody waits for a click.
    if (m_endSignals && EndSignals::caught())
        MessageBoxes::setEnding(true);
    MessageBoxes::error(message);
}
