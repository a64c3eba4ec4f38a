#include "ProgramStart.h"

#include "ExecutablePath.h"
#include "core/console/ApplicationTitle.h"
#include "core/console/Console.h"
#include "core/i18n/Translation.h"
#include "gui/Application.h"

#include <QFile>

ProgramStart::ProgramStart(char* programName, Kind kind) : m_argv{programName, nullptr}
{
    if (kind == Kind::Console) {
        m_application = std::make_unique<QCoreApplication>(m_argc, m_argv);
    } else {
        auto gui = std::make_unique<Application>(m_argc, m_argv);
        gui->setQuitOnLastWindowClosed(false);
        m_application = std::move(gui);
    }
    installTranslation(userUiLanguage());
}

ProgramStart::~ProgramStart() = default;

void setTitleOfProgram(const std::optional<std::filesystem::path>& executable,
                       const char* programName)
{
    setApplicationTitle(applicationTitleOfPath(executable ? displayNameOf(*executable)
                                                          : QFile::decodeName(programName)));
}
