#pragma once

#include "MachineListView.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class MachineProbe;
class Session;

// The state marks of the list: entries with an [IpList] address are asked in
// rounds (MachineProbe, off the interface thread) every 10 seconds while the
// window shows, every few seconds for a minute after a wake. A window over a
// list without addresses makes none of this.
class MachineStatusMarks : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;
    static constexpr int kAfterWakeIntervalMs = 3000;
    static constexpr int kAfterWakeMs = 60000;

    // The view shows the marks until this object goes.
    MachineStatusMarks(Session& session, MachineListView* view, QObject* parent = nullptr);
    ~MachineStatusMarks() override;

    StatusMark markOf(int row) const;
    const MachineProbe* probe() const { return m_probe; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRound();
    void takeAnswers(const QList<QByteArray>& hosts, const QList<bool>& answered);
    void followWake();

    Session& m_session;
    MachineListView* m_view;
    MachineProbe* m_probe;
    QTimer m_timer;
    QElapsedTimer m_sinceWake;
    QHash<QByteArray, bool> m_answers; // by address as [IpList] holds it
};
