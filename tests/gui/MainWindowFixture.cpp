/*
 * Starts a run over a temporary folder and drives its window with simulated mouse input. The
 * constructor writes the settings file before it starts the run, which loads it then; the menu
 * methods click through window handles, and openProperties() builds on chooseFromMenu(). The
 * getters look widgets up by object name in the run's window, so they are for use before destroy()
 * ends it.
 */
#include "MainWindowFixture.h"

#include "core/i18n/Translation.h"
#include "gui/MachineListView.h"
#include "gui/MachinePropertiesDialog.h"
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <filesystem>

namespace {

// The executable the run belongs to, in the fixture's folder. On Windows the
// window reads the version resource of that very file: a copy of a small
// program that carries the program's resource.
std::filesystem::path executableIn(const QTemporaryDir& dir)
{
#ifdef Q_OS_WIN
    const QString executable = dir.filePath(QStringLiteral("Arvale.exe"));
    if (!QFile::copy(QStringLiteral(ARVALE_RESOURCE_CARRIER), executable))
        qFatal("cannot place the executable");
    return std::filesystem::path(QDir::toNativeSeparators(executable).toStdWString());
#else
    return QFile::encodeName(dir.filePath(QStringLiteral("Arvale"))).toStdString();
#endif
}

} // namespace

// m_run takes a pointer into m_programName, which therefore has to be declared before it in the
// class, as members are built in that order.
MainWindowFixture::MainWindowFixture(const QByteArray& settings, const QList<QByteArray>& arguments,
                                     UiLanguage language)
    : m_run(m_programName.data(), arguments)
{
    if (!installTranslation(language))
        qFatal("cannot install the translation");
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
        qFatal("cannot write the settings file");
    // Closing flushes what write() may only have buffered, so that the run reads the whole text.
    file.close();
    MessageBoxes::clearHistory();
    m_run.setExecutable(executableIn(m_dir));
    m_run.setWindowWhereNobodySees(true);
    if (!m_run.start() || !m_run.window())
        qFatal("the run did not start");
}

MainWindowFixture::~MainWindowFixture()
{
    // The body runs before the members go, so the final save still finds its temporary folder.
    destroy();
}

int MainWindowFixture::destroy()
{
    return m_run.finish();
}

QString MainWindowFixture::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("Arvale.ini"));
}

QByteArray MainWindowFixture::readSettings() const
{
    QFile file(settingsPath());
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MainWindowFixture::show()
{
    MainWindow* window = m_run.window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

bool MainWindowFixture::chooseFromMenu(int row, const char* itemName)
{
    MainWindow* window = m_run.window();
    MachineListView* list = lbMac();
    QWidget* viewport = list->viewport();
    // The click goes 40 pixels right of the check box, onto the row and not the box: a right edge
    // at 20 gives x = 60. For -1 it goes 4 pixels up from the viewport's height, which is below
    // the entries only while they leave that strip free.
    const QPoint inView = row >= 0 ? QPoint(list->checkBoxRect(row).right() + 40,
                                            list->checkBoxRect(row).center().y())
                                   : QPoint(10, viewport->height() - 4);
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, viewport->mapTo(window, inView));
    QMenu* menu = nullptr;
    for (QMenu* shown : window->findChildren<QMenu*>(QStringLiteral("pmList"))) {
        // Menus of earlier clicks may still be children of the window, so only a visible one
        // counts.
        if (shown->isVisible())
            menu = shown;
    }
    if (!menu || !QTest::qWaitForWindowExposed(menu))
        return false;
    QAction* item = menu->findChild<QAction*>(QLatin1String(itemName));
    if (!item || !item->isEnabled())
        return false;
    // actionGeometry() is in the menu's own coordinates, which a click on the menu's own window
    // takes.
    QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {},
                      menu->actionGeometry(item).center());
    return true;
}

MachinePropertiesDialog* MainWindowFixture::openProperties(int row)
{
    if (!chooseFromMenu(row, "miProperties"))
        return nullptr;
    for (auto* dialog : m_run.window()->findChildren<MachinePropertiesDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QLineEdit* MainWindowFixture::edHost() const
{
    // Null when no child has both this name and this type, as for the getters below.
    return find<QLineEdit>("edHost");
}

QLineEdit* MainWindowFixture::edMac() const
{
    return find<QLineEdit>("edMac");
}

QLineEdit* MainWindowFixture::edName() const
{
    return find<QLineEdit>("edName");
}

MachineListView* MainWindowFixture::lbMac() const
{
    return find<MachineListView>("lbMac");
}

QPushButton* MainWindowFixture::btInsert() const
{
    return find<QPushButton>("btInsert");
}

QPushButton* MainWindowFixture::btDelete() const
{
    return find<QPushButton>("btDelete");
}

QPushButton* MainWindowFixture::btSelectAll() const
{
    return find<QPushButton>("btSelectAll");
}

QPushButton* MainWindowFixture::btClearAll() const
{
    return find<QPushButton>("btClearAll");
}

QPushButton* MainWindowFixture::btWakeUp() const
{
    return find<QPushButton>("btWakeUp");
}

QPushButton* MainWindowFixture::btHelp() const
{
    return find<QPushButton>("btHelp");
}
