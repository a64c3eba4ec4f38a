#include "ListCommand.h"

#include "ExecutablePath.h"
#include "ProcessArguments.h"
#include "ProgramStart.h"
#include "core/console/Console.h"
#include "core/console/ErrorBoxText.h"
#include "core/i18n/LocalMessage.h"
#include "core/listfiles/FaultText.h"
#include "core/net/NeighbourNames.h"
#include "core/session/CommandLineWords.h"
#include "core/session/ListFiles.h"
#include "core/session/Session.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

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
    using Id = CommandLineWord::Id;
    const CommandLineWord* command =
        arguments.isEmpty() ? nullptr : commandNamed(arguments.first());
    if (!command)
        return std::nullopt;
    if (command->id == Id::ImportNeighbours && arguments.size() == 1)
        return ListCommand(Kind::ImportNeighbours, QByteArray());
    if (command->id != Id::Import && command->id != Id::Export)
        return std::nullopt;
    // An empty word names no file.
    const qsizetype files =
        arguments.size() == 2 && arguments.at(1).isEmpty() ? 0 : arguments.size() - 1;
    return ListCommand(command->id == Id::Import ? Kind::Import : Kind::Export, arguments.value(1),
                       files);
}

int ListCommand::run(char* programName) const
{
    const ProgramStart start(programName, ProgramStart::Kind::Console);
    int status = 0;
    try {
        const std::filesystem::path executable = executablePath();
        setTitleOfProgram(executable, programName);
        if (m_files != 1) {
            const CommandLineWord& word = commandLineWord(
                m_kind == Kind::Import ? CommandLineWord::Id::Import : CommandLineWord::Id::Export);
            writeConsoleLine(errorBoxText(
                QCoreApplication::translate("ListCommand", "%1 takes one file, %2 given: write %3")
                    .arg(QLatin1String(word.name), QString::number(m_files),
                         QLatin1String(word.expected))));
            return 1;
        }
        Session session;
        session.start(executable, {});
        QString problems;
        QString report;
        switch (m_kind) {
        case Kind::Import: {
            MachineListTransfer::ImportResult result;
            if (m_file != "-") {
                result = ListFiles::importFile(session, pathOfArgument(m_file), kNameWaitMs, false);
            } else {
                const std::optional<QByteArray> input = readStandardInput();
                if (!input)
                    throw std::runtime_error(localMessage(
                        "ListCommand",
                        QT_TRANSLATE_NOOP("ListCommand", "Unable to read standard input: %1"),
                        {std::strerror(errno)}));
                result =
                    ListFiles::importBytes(session, *input, "standard input", kNameWaitMs, false);
            }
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
            const std::filesystem::path path = pathOfArgument(m_file);
            // The CSV alone on standard output: the report would be a line of it.
            if (m_file == "-" || namesStandardOutput(path)) {
                const MachineListTransfer::ExportResult result = ListFiles::exportList(session);
                for (const Problem& problem : result.problems)
                    writeConsoleLine(
                        QCoreApplication::translate("ListCommand", "entry %1 left out: %2")
                            .arg(problem.line)
                            .arg(problemText(problem, true)));
                const QString failure = writeOutputBytes(result.csv);
                if (!failure.isNull())
                    throw std::runtime_error(
                        localMessage("ListenCommand",
                                     QT_TRANSLATE_NOOP("ListenCommand",
                                                       "Unable to write to standard output: %1"),
                                     {failure.toLocal8Bit()}));
                break;
            }
            const MachineListTransfer::ExportResult result = ListFiles::exportFile(session, path);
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
