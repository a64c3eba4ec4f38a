// The entry: what needs no run at all, then the run. A run starts the
// session first; a window is built over it only where someone can see it, so
// a headless run makes no QApplication, no widget and looks up no font.
#include "app/ListCommand.h"
#include "app/ListenCommand.h"
#include "app/LocaleNotice.h"
#include "app/ProcessArguments.h"
#include "app/ProgramStart.h"
#include "app/Run.h"
#include "app/StartingConsole.h"
#include "app/Usage.h"

#include <QByteArray>
#include <QList>

#include <csignal>
#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
#ifdef SIGPIPE
    // A message that cannot be written is dropped, never the end of the run.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    // Before anything is written or any end is listened for.
    joinStartingConsole();
    dropLocaleSwitchNotice();
    const QList<QByteArray> arguments = userArguments(argc, argv);
    if (ListenCommand::isRequested(arguments))
        return ListenCommand(argv[0], arguments).exec();
    // Only the text asked for: no settings file, no window; the application
    // object only holds the translation.
    if (isInformationRequest(arguments)) {
        const ProgramStart start(argv[0], ProgramStart::Kind::Console);
        const QByteArray text = informationText(arguments);
        const auto size = std::size_t(text.size());
        const bool written = std::fwrite(text.constData(), 1, size, stdout) == size;
        return std::fflush(stdout) == 0 && written ? 0 : 1;
    }
    // The list in and out, without a window.
    if (const std::optional<ListCommand> command = ListCommand::requested(arguments))
        return command->run(argv[0]);

    Run run(argv[0], arguments);
    if (run.start())
        run.exec();
    return run.finish();
}
