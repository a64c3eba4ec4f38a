#include "ListFileActions.h"

#include "MessageBoxes.h"

#include "core/list/MachineListFile.h"
#include "core/list/ShownText.h"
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
        return QStringLiteral("沒有MAC位址"); // en: no MAC address
    case Fault::BadMac:
        // en: invalid MAC address "%1"
        return QStringLiteral("MAC位址錯誤「%1」").arg(text);
    case Fault::BadChecked:
        // en: invalid check mark "%1" (0 or 1)
        return QStringLiteral("勾選欄位錯誤「%1」（應為 0 或 1）").arg(text);
    case Fault::TooManyFields:
        return QStringLiteral("欄位比標題列多"); // en: more fields than the header names
    case Fault::BadQuotes:
        // en: a quoted field is not closed where it should be
        return QStringLiteral("引號沒有正確結束");
    case Fault::LineBreak:
        return QStringLiteral("%1 欄位含有換行").arg(text); // en: line break in the %1 field
    case Fault::NameNotInCodePage:
        // en: the name "%1" cannot be written in the system's code page
        return QStringLiteral("名稱「%1」無法以系統字碼頁表示").arg(text);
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
            // en: … and %1 more
            text += QStringLiteral("\n……另有 %1 項").arg(problems.size() - kShownProblems);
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
    QAction* importItem = menu->addAction(QStringLiteral("匯入清單...")); // en: Import list...
    importItem->setObjectName(QStringLiteral("miImport"));
    connect(importItem, &QAction::triggered, this, &ListFileActions::importList);
    QAction* exportItem = menu->addAction(QStringLiteral("匯出清單...")); // en: Export list...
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
               : QFileDialog::getOpenFileName(
                     m_window, QStringLiteral("匯入清單"), QString(), // en: Import list
                     // en: Lists (*.csv *.txt ethers);;All files (*)
                     QStringLiteral("清單檔案 (*.csv *.txt ethers);;所有檔案 (*)"));
    if (fileName.isEmpty())
        return;
    guarded([&] {
        const MachineListTransfer::ImportResult result =
            ListFiles::importFile(m_session, pathOf(fileName), true);
        // en: %1 added, %2 skipped (already in the list), %3 not valid
        QString text = QStringLiteral("已新增 %1 台電腦，略過 %2 台已在清單中的電腦，%3 行資料無效")
                           .arg(result.added)
                           .arg(result.skipped)
                           .arg(result.problems.size());
        text += result.problems.empty() ? QStringLiteral("。") : QStringLiteral("：");
        text += problemLines(result.problems, [](const Problem& problem) {
            // en: line %1: %2
            return QStringLiteral("第 %1 行：%2")
                .arg(problem.line)
                .arg(problemText(problem, false));
        });
        MessageBoxes::message(text);
    });
}

void ListFileActions::exportList()
{
    const std::optional<QString> queued = queuedFileName();
    const QString fileName =
        queued
            ? *queued
            : QFileDialog::getSaveFileName(m_window, QStringLiteral("匯出清單"), // en: Export list
                                           QStringLiteral("Arvale.csv"),
                                           // en: CSV files (*.csv)
                                           QStringLiteral("CSV 檔案 (*.csv)"));
    if (fileName.isEmpty())
        return;
    guarded([&] {
        const MachineListTransfer::ExportResult result =
            ListFiles::exportFile(m_session, pathOf(fileName));
        // en: %1 exported
        QString text = QStringLiteral("已匯出 %1 台電腦。").arg(result.exported);
        text += problemLines(result.problems, [](const Problem& problem) {
            // en: entry %1 left out: %2
            return QStringLiteral("第 %1 筆未匯出：%2")
                .arg(problem.line)
                .arg(problemText(problem, true));
        });
        MessageBoxes::message(text);
    });
}
