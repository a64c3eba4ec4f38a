#include "ListCommand.h"

#include "ExecutablePath.h"
#include "ProcessArguments.h"
#include "ProgramStart.h"
#include "core/console/Console.h"
#include "core/console/ErrorBoxText.h"
#include "core/listfiles/FaultText.h"
#include "core/net/NeighbourNames.h"
#include "core/session/ListFiles.h"
#include "core/session/Session.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

using Problem = MachineListFile::Problem;

// A name server that does not answer holds an import no longer than this.
constexpr int kNameWaitMs = 1000;

QString problemText(const Problem& problem, bool fromList)
{
    return faultText(problem, fromList, FaultWords::CommandLine);
}

// Standard output, as --help writes it, or standard error; false when it
// could not be written.
bool print(const QString& text, std::FILE* stream = stdout)
{
    const QByteArray bytes = text.toLocal8Bit();
    const auto size = size_t(bytes.size());
    const bool written = std::fwrite(bytes.constData(), 1, size, stream) == size;
    return std::fflush(stream) == 0 && written;
}

// The lines an import did not take: a script keeps them apart from the summary.
QString importProblems(const MachineListTransfer::ImportResult& result, bool withLines)
{
    QString lines;
    for (const Problem& problem : result.problems) {
        lines += withLines ? QCoreApplication::translate("ListCommand", "line %1: %2\n")
                                 .arg(problem.line)
                                 .arg(problemText(problem, false))
                           : problemText(problem, false) + QLatin1Char('\n');
    }
    return lines;
}

QString importSummary(const MachineListTransfer::ImportResult& result, bool withLines)
{
    const std::vector<Problem>& problems = result.problems;
    QString report;
    if (withLines)
        report += QCoreApplication::translate(
                      "ListCommand", "%1 added, %2 skipped (already in the list), %3 not valid\n")
                      .arg(result.added)
                      .arg(result.skipped)
                      .arg(problems.size());
    else
        report += QCoreApplication::translate("ListCommand",
                                              "%1 added, %2 skipped (already in the list)\n")
                      .arg(result.added)
                      .arg(result.skipped);
    return report;
}

} // namespace

std::optional<ListCommand> ListCommand::requested(const QList<QByteArray>& arguments)
{
    if (arguments.size() == 1 && arguments.first() == "--import-neighbours")
        return ListCommand(Kind::ImportNeighbours, QByteArray());
    if (arguments.size() == 2 && !arguments.at(1).isEmpty()) {
        if (arguments.first() == "--import")
            return ListCommand(Kind::Import, arguments.at(1));
        if (arguments.first() == "--export")
            return ListCommand(Kind::Export, arguments.at(1));
    }
    return std::nullopt;
}

int ListCommand::run(char* programName) const
{
    const ProgramStart start(programName, ProgramStart::Kind::Console);
    int status = 0;
    try {
        const std::filesystem::path executable = executablePath();
        setTitleOfProgram(executable, programName);
        Session session;
        session.start(executable, {});
        QString problems;
        QString report;
        switch (m_kind) {
        case Kind::Import: {
            const MachineListTransfer::ImportResult result =
                ListFiles::importFile(session, pathOfArgument(m_file), kNameWaitMs, false);
            problems = importProblems(result, true);
            report = importSummary(result, true);
            break;
        }
        case Kind::ImportNeighbours: {
            const MachineListTransfer::ImportResult result =
                ListFiles::importNeighbours(session, kNameWaitMs, false);
            problems = importProblems(result, false);
            report = importSummary(result, false);
            break;
        }
        case Kind::Export: {
            const MachineListTransfer::ExportResult result =
                ListFiles::exportFile(session, pathOfArgument(m_file));
            for (const Problem& problem : result.problems)
                problems += QCoreApplication::translate("ListCommand", "entry %1 left out: %2\n")
                                .arg(problem.line)
                                .arg(problemText(problem, true));
            report +=
                QCoreApplication::translate("ListCommand", "%1 exported\n").arg(result.exported);
            break;
        }
        }
        // A line standard error cannot take is dropped, as every line there is.
        print(problems, stderr);
        if (!print(report))
            status = 1;
    } catch (const std::exception& e) {
        writeConsoleLine(errorBoxText(QString::fromLocal8Bit(e.what())));
        status = 1;
    }
    // Qt would wait for a lookup nobody answers when the application goes.
    if (NeighbourNames::lookupLeftWaiting()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
