#include "ListFileActions.h"

#include "MessageBoxes.h"

#include "core/list/MachineListFile.h"
#include "core/text/ShownText.h"
#include "core/session/ListFiles.h"
#include "core/session/Session.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QQueue>

#include <exception>
#include <filesystem>
#include <optional>

namespace {

using Problem = MachineListFile::Problem;
using Fault = MachineListFile::Fault;

// A box stays readable: the first lines, and how many more there are.
constexpr int kShownProblems = 10;

QQueue<QString>& nextFileNames()
{
    static QQueue<QString> names;
    return names;
}

std::optional<QString> queuedFileName()
{
    if (nextFileNames().isEmpty())
        return std::nullopt;
    return nextFileNames().dequeue();
}

std::filesystem::path pathOf(const QString& fileName)
{
    return std::filesystem::path(fileName.toStdU16String());
}

// Texts of a list file are UTF-8; those of the list are the system's.
QString problemText(const Problem& problem, bool fromList)
{
    const QString text = shownText(fromList ? QString::fromLocal8Bit(problem.text)
                                            : QString::fromUtf8(problem.text));
    switch (problem.fault) {
    case Fault::NoMac:
        return ListFileActions::tr("no MAC address");
    case Fault::BadMac:
        return ListFileActions::tr("invalid MAC address \"%1\"").arg(text);
    case Fault::BadChecked:
        return ListFileActions::tr("invalid check mark \"%1\" (0 or 1)").arg(text);
    case Fault::TooManyFields:
        return ListFileActions::tr("more fields than the header names");
    case Fault::BadQuotes:
        return ListFileActions::tr("a quoted field is not closed where it should be");
    case Fault::LineBreak:
        return ListFileActions::tr("line break in the %1 field").arg(text);
    case Fault::NameNotInCodePage:
        return ListFileActions::tr("the name \"%1\" cannot be written in the system's code page")
            .arg(text);
    case Fault::TooLong:
        return ListFileActions::tr("the %1 field is longer than 2047 bytes").arg(text);
    case Fault::BadHost:
        return ListFileActions::tr("invalid host \"%1\" (an address, a host name or *)").arg(text);
    case Fault::BadPort:
        return ListFileActions::tr("invalid port \"%1\" (1 to 65535)").arg(text);
    case Fault::BadPassword:
        return ListFileActions::tr(
            "invalid SecureOn password (12 hexadecimal digits or a dotted quad)");
    case Fault::BadIp:
        return ListFileActions::tr("invalid IP address \"%1\" (an address or a host name)")
            .arg(text);
    }
    return QString();
}

template <typename Line>
QString problemLines(const std::vector<Problem>& problems, const Line& line)
{
    QString text;
    int shown = 0;
    for (const Problem& problem : problems) {
        if (shown++ == kShownProblems) {
            text += QLatin1Char('\n') +
                    ListFileActions::tr("… and %1 more").arg(problems.size() - kShownProblems);
            break;
        }
        text += QLatin1Char('\n') + line(problem);
    }
    return text;
}

template <typename Work> void guarded(Work work)
{
    try {
        work();
    } catch (const std::exception& e) {
        MessageBoxes::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MessageBoxes::error(QString());
    }
}

} // namespace

ListFileActions::ListFileActions(Session& session, QWidget* window)
    : QObject(window), m_session(session), m_window(window)
{}

void ListFileActions::addTo(QMenu* menu)
{
    QAction* importItem = menu->addAction(tr("Import list..."));
    importItem->setObjectName(QStringLiteral("miImport"));
    connect(importItem, &QAction::triggered, this, &ListFileActions::importList);
    QAction* exportItem = menu->addAction(tr("Export list..."));
    exportItem->setObjectName(QStringLiteral("miExport"));
    connect(exportItem, &QAction::triggered, this, &ListFileActions::exportList);
}

void ListFileActions::setNextFileName(const QString& fileName)
{
    nextFileNames().enqueue(fileName);
}

void ListFileActions::importList()
{
    const std::optional<QString> queued = queuedFileName();
    const QString fileName =
        queued ? *queued
               : QFileDialog::getOpenFileName(m_window, tr("Import list"), QString(),
                                              tr("Lists (*.csv *.txt ethers);;All files (*)"));
    if (fileName.isEmpty())
        return;
    guarded([&] {
        const MachineListTransfer::ImportResult result =
            ListFiles::importFile(m_session, pathOf(fileName), true);
        QString text = (result.problems.empty()
                            ? tr("%1 added, %2 skipped (already in the list), %3 not valid.")
                            : tr("%1 added, %2 skipped (already in the list), %3 not valid:"))
                           .arg(result.added)
                           .arg(result.skipped)
                           .arg(result.problems.size());
        text += problemLines(result.problems, [](const Problem& problem) {
            return tr("line %1: %2").arg(problem.line).arg(problemText(problem, false));
        });
        MessageBoxes::message(text);
    });
}

void ListFileActions::exportList()
{
    const std::optional<QString> queued = queuedFileName();
    const QString fileName = queued ? *queued
                                    : QFileDialog::getSaveFileName(m_window, tr("Export list"),
                                                                   QStringLiteral("Arvale.csv"),
                                                                   tr("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    guarded([&] {
        const MachineListTransfer::ExportResult result =
            ListFiles::exportFile(m_session, pathOf(fileName));
        QString text = tr("%1 exported.").arg(result.exported);
        text += problemLines(result.problems, [](const Problem& problem) {
            return tr("entry %1 left out: %2").arg(problem.line).arg(problemText(problem, true));
        });
        MessageBoxes::message(text);
    });
}
