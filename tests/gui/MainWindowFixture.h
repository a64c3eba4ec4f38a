#pragma once

#include "SettingsText.h"
#include "app/Run.h"
#include "core/i18n/UiLanguage.h"
#include "core/session/Session.h"
#include "gui/MainWindow.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <memory>

class MachineList;
class MachineListView;
class MachinePropertiesDialog;
class QLineEdit;
class QPushButton;

// A run as the entry makes it, for an executable inside a temporary folder
// whose Arvale.ini the test writes: the session starts (load, arguments),
// then the real main window is built over it, even on the offscreen
// platform. destroy() ends it as the entry does: the window goes, then the
// session saves. The window speaks the language given, Traditional Chinese
// unless told otherwise, whatever the test's environment says.
class MainWindowFixture
{
public:
    explicit MainWindowFixture(const QByteArray& settings,
                               const QList<QByteArray>& arguments = QList<QByteArray>(),
                               UiLanguage language = UiLanguage::TraditionalChinese);
    ~MainWindowFixture();

    MainWindow* operator->() const { return m_run.window(); }
    MainWindow* window() const { return m_run.window(); }
    Session& session() const { return *m_run.session(); }
    MachineList& machines() const { return m_run.session()->machines(); }

    QString settingsPath() const;
    QByteArray readSettings() const;

    // Shows the window and waits until it is exposed and active.
    bool show();
    // The list's context menu as a user opens it, on the entry in that row
    // (-1: below the entries), and the item of that name chosen in it: a
    // right click and a click through the window system, so that the item's
    // handler runs inside the menu's own mouse event. False when the menu or
    // the item was not there to click.
    bool chooseFromMenu(int row, const char* itemName);
    // The entry's properties chosen so; the dialog shown, or null.
    MachinePropertiesDialog* openProperties(int row);
    // The end of the run; its exit status. Once only: later calls give the
    // same status.
    int destroy();
    // The message of the save's failure in destroy(), empty when it succeeded.
    QString saveFailure() const { return m_run.saveFailure(); }

    template <typename T> T* find(const char* name) const
    {
        return m_run.window()->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* edHost() const;
    QLineEdit* edMac() const;
    QLineEdit* edName() const;
    MachineListView* lbMac() const;
    QPushButton* btInsert() const;
    QPushButton* btDelete() const;
    QPushButton* btSelectAll() const;
    QPushButton* btClearAll() const;
    QPushButton* btWakeUp() const;
    QPushButton* btHelp() const;

private:
    QTemporaryDir m_dir;
    QByteArray m_programName = "Arvale";
    Run m_run;
};
