// The entry: start-up and the end, in order. The session starts first; a
// window is built over it only where someone can see it, so a headless run
// makes no QApplication, no widget and looks up no font.
#include "core/session/AppInfo.h"
#include "core/session/CommandLine.h"
#include "core/session/Console.h"
#include "core/session/EndSignals.h"
#include "core/session/ExecutablePath.h"
#include "core/session/Headless.h"
#include "core/session/Session.h"
#include "core/session/Usage.h"
#include "gui/Application.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QSessionManager>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QList<QByteArray> userArguments(int argc, char** argv)
{
    QList<QByteArray> arguments;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    arguments = cutCommandLine(QByteArray(GetCommandLineA()));
    if (!arguments.isEmpty())
        arguments.removeFirst();
#else
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
#endif
    return arguments;
}

// Only for the title and messages: the path itself keeps its bytes.
QString displayName(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString messageOf(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

// With a display the error box shows it (and standard error has it too);
// headless it is one line on standard error.
void reportError(bool headless, const QString& message)
{
    if (headless)
        writeConsoleLine(errorBoxText(message));
    else
        MessageBoxes::error(message);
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

int main(int argc, char** argv)
{
#ifdef Q_OS_UNIX
    // A message that cannot be written is dropped, never the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const QList<QByteArray> arguments = userArguments(argc, argv);
    // Only the text asked for: no settings file, no application, no window.
    if (const std::optional<QByteArray> text = informationRequested(arguments)) {
        const auto size = std::size_t(text->size());
        const bool written = std::fwrite(text->constData(), 1, size, stdout) == size;
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }

    std::filesystem::path executable;
    QString pathError;
    try {
        executable = executablePath();
    } catch (const std::exception& e) {
        pathError = messageOf(e);
    }
    setApplicationTitle(applicationTitleFor(pathError.isNull() ? displayName(executable)
                                                               : QFile::decodeName(argv[0])));

    // Qt gets a vector of its own, so it can neither take nor change the user's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    const bool headless = runsHeadless();
    std::unique_ptr<QCoreApplication> application;
    if (headless) {
        application = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
    } else {
        auto gui = std::make_unique<Application>(qtArgc, qtArgv);
        gui->setQuitOnLastWindowClosed(false);
        application = std::move(gui);
    }
    if (!pathError.isNull()) {
        reportError(headless, pathError);
        return 1;
    }

    EndSignals endSignals;
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>();
        QObject::connect(&endSignals, &EndSignals::received, session.get(), &Session::interrupt);
        session->start(executable, arguments);
    } catch (const std::exception& e) {
        reportError(headless, messageOf(e));
        return 1;
    } catch (...) {
        reportError(headless, QString());
        return 1;
    }
    g_unsavedSession = session.get();
    std::atexit(saveOnSuddenExit);
    // quit() is only heard by a running loop; the session's mark is what counts.
    QObject::connect(session.get(), &Session::endRequested, application.get(),
                     [] { QCoreApplication::quit(); });
    if (EndSignals::caught())
        session->interrupt();

    int status = 0;
    // A script must not take a run cut short for one that did all it was asked.
    if (session->startCutShort()) {
        writeConsoleLine(QStringLiteral("ended by a signal before all arguments were handled"));
        status = 1;
    }
    std::unique_ptr<MainWindow> window;
    if (headless) {
        if (!hasExitSwitch(arguments) && !session->isEndRequested())
            writeConsoleLine(QStringLiteral("no display: ending as with /EXIT"));
        session->requestEnd();
    } else if (!session->isInterrupted()) {
        QObject::connect(static_cast<QGuiApplication*>(application.get()),
                         &QGuiApplication::commitDataRequest, session.get(), [&session] {
                             try {
                                 session->save();
                             } catch (const std::exception& e) {
                                 reportError(false, messageOf(e));
                             }
                         });
        try {
            window = std::make_unique<MainWindow>(*session);
            window->show();
        } catch (const std::exception& e) {
            reportError(headless, messageOf(e));
            status = 1;
            session->requestEnd();
        }
    }

    if (session->isEndRequested()) {
        // The window shows for a moment, as it would after an "/EXIT".
        QCoreApplication::processEvents();
    } else {
        while (!session->isEndRequested())
            QCoreApplication::exec();
    }

    // The help window goes with the main window, before it; then the save.
    window.reset();
    g_unsavedSession = nullptr;
    try {
        session->save(Session::Events::Hold);
    } catch (const std::exception& e) {
        reportError(headless, messageOf(e));
        status = 1;
    } catch (...) {
        reportError(headless, QString());
        status = 1;
    }
    return status;
}
