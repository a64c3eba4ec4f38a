#pragma once

#include <QObject>
#include <QTimer>

class Session;

// Saves the session soon after the user changed its list or settings, by
// the usual save, so that a crash or a kill loses seconds, not the run. A
// save that fails is said once, in the error box; the next ones fail
// silently until one succeeds. The save at the end stays as it was.
class AutoSave : public QObject
{
    Q_OBJECT
public:
    // A change is in the file within about this long.
    static constexpr int kDelayMs = 1000;

    // Follows the session's list on its own; the window tells other changes.
    explicit AutoSave(Session& session, QObject* parent = nullptr);

    // Something that the save writes has changed.
    void changed();

private:
    void save();

    Session& m_session;
    QTimer m_timer;
    bool m_failureSaid = false;
};
