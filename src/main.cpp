// The entry: builds the main window (the whole start-up), then the help
// window, runs the message loop and ends in the fixed order.
#include "core/session/AppInfo.h"
#include "core/session/ArgumentLoop.h"
#include "core/session/EndRequest.h"
#include "gui/Application.h"
#include "gui/HelpWindow.h"
#include "gui/MainWindow.h"
#include "gui/MessageBoxes.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <exception>

#ifdef Q_OS_WIN
#include "core/session/CommandLine.h"
#include <windows.h>
#endif

namespace {

bool g_loopRunning = false;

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

// Without any display to open, Qt would abort; batch use must still work.
void chooseHeadlessPlatform()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
}

QtMessageHandler g_qtMessages = nullptr;

// Batch runs report one line per message; Qt's own remarks about the
// offscreen platform would only bury them.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg)
        return;
    if (g_qtMessages)
        g_qtMessages(type, context, message);
}

bool headlessPlatformRequested()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.startsWith("offscreen") || platform.startsWith("minimal");
}

void runMessageLoop()
{
    // Headless, nobody can see the window: painting it would only load fonts.
    if (!Application::isHeadless())
        fmArvale->show();
    if (EndRequest::Requested()) {
        QCoreApplication::processEvents();
        return;
    }
    // quit() is only heard by a running loop, so the mark is what counts.
    g_loopRunning = true;
    while (!EndRequest::Requested())
        QCoreApplication::exec();
    g_loopRunning = false;
}

} // namespace

int main(int argc, char** argv)
{
    const QList<QByteArray> arguments = userArguments(argc, argv);
    chooseHeadlessPlatform();
    if (headlessPlatformRequested())
        g_qtMessages = qInstallMessageHandler(quietQtMessages);

    // Qt gets a vector of its own, so it can neither take nor change the user's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    Application application(qtArgc, qtArgv);
    application.setQuitOnLastWindowClosed(false);

    const QString executablePath = QCoreApplication::applicationFilePath();
    MessageBoxes::setApplicationTitle(applicationTitleFor(executablePath));
    EndRequest::SetHandler([] {
        if (g_loopRunning)
            QCoreApplication::quit();
    });

    int status = 0;
    try {
        fmArvale = new MainWindow(executablePath, arguments);
        fmHelp = new HelpWindow();
        if (Application::isHeadless() && !hasExitSwitch(arguments)) {
            const QByteArray notice = (MessageBoxes::applicationTitle() +
                                       QStringLiteral(": no display: ending as with /EXIT"))
                                          .toLocal8Bit();
            std::fprintf(stderr, "%s\n", notice.constData());
            std::fflush(stderr);
            fmArvale->RequestEnd();
        }
        runMessageLoop();
    } catch (const std::exception& e) {
        MessageBoxes::error(QString::fromLocal8Bit(e.what()));
        status = 1;
    } catch (...) {
        MessageBoxes::error(QString());
        status = 1;
    }

    // The help window goes first; the main window's destruction saves, and
    // needs IniFileName until it is done.
    delete fmHelp;
    fmHelp = nullptr;
    delete fmArvale;
    fmArvale = nullptr;
    IniFileName.clear();
    if (MainWindow::SaveAtExitFailed())
        status = 1;
    return status;
}
