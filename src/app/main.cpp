// The entry: builds the main window (the whole start-up), then the help
// window, runs the message loop and ends in the fixed order.
#include "app/AppInfo.h"
#include "app/ArgumentLoop.h"
#include "app/EndRequest.h"
#include "core/session/Usage.h"
#include "ui/Application.h"
#include "ui/Boxes.h"
#include "ui/uArvale.h"
#include "ui/uHelp.h"

#include <QByteArray>
#include <QList>

#include <cstdio>
#include <exception>
#include <optional>

#ifdef Q_OS_WIN
#include "app/CommandLine.h"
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
    arguments = CutCommandLine(QByteArray(GetCommandLineA()));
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
    // Only the text asked for: no settings file, no application, no window.
    if (const std::optional<QByteArray> text = informationRequested(arguments)) {
        const auto size = std::size_t(text->size());
        const bool written = std::fwrite(text->constData(), 1, size, stdout) == size;
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }
    chooseHeadlessPlatform();
    if (headlessPlatformRequested())
        g_qtMessages = qInstallMessageHandler(quietQtMessages);

    // Qt gets a vector of its own, so it can neither take nor change the user's.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    Application application(qtArgc, qtArgv);
    application.setQuitOnLastWindowClosed(false);

    const QString executablePath = QCoreApplication::applicationFilePath();
    Boxes::setApplicationTitle(ApplicationTitleFor(executablePath));
    EndRequest::SetHandler([] {
        if (g_loopRunning)
            QCoreApplication::quit();
    });

    int status = 0;
    try {
        fmArvale = new TfmArvale(executablePath, arguments);
        fmHelp = new TfmHelp();
        if (Application::isHeadless() && !HasExitSwitch(arguments)) {
            const QByteArray notice =
                (Boxes::applicationTitle() + QStringLiteral(": no display: ending as with /EXIT"))
                    .toLocal8Bit();
            std::fprintf(stderr, "%s\n", notice.constData());
            std::fflush(stderr);
            fmArvale->RequestEnd();
        }
        runMessageLoop();
    } catch (const std::exception& e) {
        Boxes::error(QString::fromLocal8Bit(e.what()));
        status = 1;
    } catch (...) {
        Boxes::error(QString());
        status = 1;
    }

    // The help window goes first; the main window's destruction saves, and
    // needs IniFileName until it is done.
    delete fmHelp;
    fmHelp = nullptr;
    delete fmArvale;
    fmArvale = nullptr;
    IniFileName.clear();
    if (TfmArvale::SaveAtExitFailed())
        status = 1;
    return status;
}
