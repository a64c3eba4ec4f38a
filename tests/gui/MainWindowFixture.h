#pragma once

#include "SettingsText.h"
#include "core/session/Session.h"
#include "gui/MainWindow.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <memory>

class MachineList;
class MachineListView;
class QLineEdit;
class QPushButton;

// A run as the entry makes it, for an executable inside a temporary folder
// whose Arvale.ini the test writes: the session starts (load, arguments),
// then the real main window is built over it. destroy() ends it the normal
// way: the window goes, then the session saves.
class MainWindowFixture
{
public:
    explicit MainWindowFixture(const QByteArray& settings,
                               const QList<QByteArray>& arguments = QList<QByteArray>());
    ~MainWindowFixture();

    MainWindow* operator->() const { return m_window.get(); }
    MainWindow* window() const { return m_window.get(); }
    Session& session() const { return *m_session; }
    MachineList& machines() const { return m_session->machines(); }

    QString settingsPath() const;
    QByteArray readSettings() const;

    // Shows the window and waits until it is exposed and active.
    bool show();
    // The end of the program: the main window (the help window first), then
    // the save; a failed save is reported as the entry reports it.
    void destroy();
    // The message of the save's failure in destroy(), empty when it succeeded.
    QString saveFailure() const { return m_saveFailure; }

    template <typename T> T* find(const char* name) const
    {
        return m_window->findChild<T*>(QLatin1String(name));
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
    std::unique_ptr<Session> m_session;
    std::unique_ptr<MainWindow> m_window;
    bool m_destroyed = false;
    QString m_saveFailure;
};
