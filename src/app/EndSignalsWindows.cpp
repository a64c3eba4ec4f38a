#include "EndSignals.h"

#include <QWinEventNotifier>

#include <csignal>

#include <windows.h>

namespace {

volatile LONG g_signal = 0;
HANDLE g_wake = nullptr;

// Ctrl+C, Ctrl+Break and the console's close, for a run attached to the
// console it was started from (StartingConsole.h); a GUI program started
// otherwise has no console and gets none of them. The handler runs in a
// thread of the system's own: it only sets the mark and wakes the loop.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const bool closing =
        event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    InterlockedCompareExchange(&g_signal, closing ? SIGTERM : SIGINT, 0);
    SetEvent(g_wake);
    // The process ends as the handler returns: it waits while the run saves
    // and leaves, as long as the system lets it.
    if (closing)
        Sleep(INFINITE);
    return TRUE;
}

} // namespace

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    if (!g_wake)
        g_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!g_wake)
        return;
    auto* notifier = new QWinEventNotifier(g_wake, this);
    connect(notifier, &QWinEventNotifier::activated, this,
            [this] { Q_EMIT received(int(g_signal)); });
    m_notifier = notifier;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// The handler stays: an event during the save at the end only sets the mark.
EndSignals::~EndSignals() = default;

bool EndSignals::caught()
{
    return g_signal != 0;
}
