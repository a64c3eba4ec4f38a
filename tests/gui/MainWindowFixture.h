#pragma once

#include "SettingsText.h"
#include "gui/MainWindow.h"

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <memory>

class HelpWindow;

// The real main window (and help window), made as the entry makes them, for
// an executable path inside a temporary folder whose Arvale.ini the test writes.
class MainWindowFixture
{
public:
    explicit MainWindowFixture(const QByteArray& settings,
                               const QList<QByteArray>& arguments = QList<QByteArray>());
    ~MainWindowFixture();

    MainWindow* operator->() const { return m_window.get(); }
    MainWindow* window() const { return m_window.get(); }
    bool isValid() const { return m_window != nullptr; }

    QString settingsPath() const;
    QByteArray readSettings() const;

    // Shows the window and waits until it is exposed and active.
    bool show();
    // The end of the program: help window, then the main window, which saves.
    void destroy();

    template <typename T> T* find(const char* name) const
    {
        return m_window->findChild<T*>(QLatin1String(name));
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<HelpWindow> m_help;
};

// Receives on 127.0.0.1 UDP port 80.
class LoopbackReceiver
{
public:
    LoopbackReceiver();
    bool isBound() const { return m_bound; }
    QList<QByteArray> take();

private:
    QUdpSocket m_socket;
    bool m_bound = false;
};
