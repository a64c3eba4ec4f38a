#include "ListFileActions.h"

#include "GuardedCall.h"
#include "MessageBoxes.h"

#include "core/listfiles/FaultText.h"
#include "core/session/ListFiles.h"
#include "core/session/Session.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QQueue>

#include <exception>
#include <filesystem>
#include <optional>

namespace {

using Problem = MachineListFile::Problem;

// A box stays readable: the first lines, and how many more there are.
constexpr int kShownProblems = 10;

// A name server that does not answer holds an import no longer than this.
constexpr int kNameWaitMs = 1000;

// One queue for the whole process, made on first use, so names can be queued before a
// ListFileActions exists. It has no lock: keep to the GUI thread.
QQueue<QString>& nextFileNames()
{
    static QQueue<QString> names;
    return names;
}

// No value means nothing is queued and the dialog is to be shown. A queued empty name is a value,
// and the commands take it as a cancelled dialog.
std::optional<QString> queuedFileName()
{
    if (nextFileNames().isEmpty())
        return std::nullopt;
    return nextFileNames().dequeue();
}

std::filesystem::path pathOf(const QString& fileName)
{
    // QString holds UTF-16 and the path converts from that itself, so no narrow encoding has to be
    // chosen here.
    return std::filesystem::path(fileName.toStdU16String());
}

QString problemText(const Problem& problem, bool fromList)
{
    return faultText(problem, fromList, FaultWords::Box);
}

// Every line begins with its line break, so the result can be appended straight to a heading and
// is empty when there are no problems. Twelve problems give ten lines and then "… and 2 more".
template <typename Line>
QString problemLines(const std::vector<Problem>& problems, const Line& line)
{
    QString text;
    int shown = 0;
    for (const Problem& problem : problems) {
        // The count is compared before it goes up, so it is the eleventh problem that ends the
        // loop; exactly ten are shown without a "more" line.
        if (shown++ == kShownProblems) {
            text += QLatin1Char('\n') +
                    ListFileActions::tr("… and %1 more").arg(problems.size() - kShownProblems);
            break;
        }
        text += QLatin1Char('\n') + line(problem);
    }
    return text;
}

} // namespace

// The window, as QObject parent, deletes this object. The session is only referenced and must
// outlive it.
ListFileActions::ListFileActions(Session& session, QWidget* window)
    : QObject(window), m_session(session), m_window(window)
{}

void ListFileActions::addTo(QMenu* menu)
{
    // The menu owns the actions it adds, while the slots belong to this object; each call adds a
    // new pair.
    QAction* importItem = menu->addAction(tr("Import list..."));
    importItem->setObjectName(QStringLiteral("miImport"));
    connect(importItem, &QAction::triggered, this, &ListFileActions::importList);
    QAction* exportItem = menu->addAction(tr("Export list..."));
    exportItem->setObjectName(QStringLiteral("miExport"));
    connect(exportItem, &QAction::triggered, this, &ListFileActions::exportList);
}

QString ListFileActions::startFolder() const
{
    return m_folder.isEmpty() ? QDir::homePath() : m_folder;
}

void ListFileActions::noteChosen(const QString& fileName)
{
    m_folder = QFileInfo(fileName).absolutePath();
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
               : QFileDialog::getOpenFileName(
                     m_window, tr("Import list"), startFolder(),
                     tr("Lists (*.csv *.txt *.leases *.conf ethers);;All files (*)"));
    if (fileName.isEmpty())
        return;
    noteChosen(fileName);
    guarded([&] {
        const MachineListTransfer::ImportResult result =
            ListFiles::importFile(m_session, pathOf(fileName), kNameWaitMs, true);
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
    const QString fileName = queued
                                 ? *queued
                                 : QFileDialog::getSaveFileName(
                                       m_window, tr("Export list"),
                                       QDir(startFolder()).filePath(QStringLiteral("Arvale.csv")),
                                       tr("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    noteChosen(fileName);
    guarded([&] {
        const MachineListTransfer::ExportResult result =
            ListFiles::exportFile(m_session, pathOf(fileName));
        // Where it went, as the system writes paths: a user looks for it there.
        QString text = tr("%1 exported to %2.")
                           .arg(QString::number(result.exported),
                                QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()));
        text += problemLines(result.problems, [](const Problem& problem) {
            return tr("entry %1 left out: %2").arg(problem.line).arg(problemText(problem, true));
        });
        MessageBoxes::message(text);
    });
}
