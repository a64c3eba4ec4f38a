#pragma once

#include "MachineListView.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

class MachineProbe;
class Session;

// The state marks of the list: entries with an [IpList] address are asked in
// rounds (MachineProbe, off the interface thread) every 10 seconds while the
// window shows, every few seconds while a woken machine may still be
// starting. A machine woken in this run is "waking", not silent, until it
// answers or two minutes have passed. A window over a list without
// addresses makes none of this.
class MachineStatusMarks : public QObject
{
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10000;
    static constexpr int kAfterWakeIntervalMs = 3000;
    // How long a woken machine may take to answer; the short rounds last as long.
    static constexpr int kWakingMs = 120000;
    static constexpr int kAfterWakeMs = kWakingMs;

    // The view shows the marks until this object goes.
    MachineStatusMarks(Session& session, MachineListView* view, QObject* parent = nullptr);
    ~MachineStatusMarks() override;

    StatusMark markOf(int row) const;
    // The mark in words, with the time it speaks of; empty where no mark
    // is known.
    QString describe(int row) const;
    const MachineProbe* probe() const { return m_probe; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the rounds found of one address, as [IpList] holds it.
    struct Answer
    {
        bool answered = false;
        QDateTime since; // answered: the last answer; silent: the first round without one
    };

    void startRound();
    void takeAnswers(const QList<QByteArray>& hosts, const QList<bool>& answered);
    void followWake(const QList<QByteArray>& macParts);
    bool isWaking(const QByteArray& address) const;

    Session& m_session;
    MachineListView* m_view;
    MachineProbe* m_probe;
    QTimer m_timer;
    QElapsedTimer m_sinceWake;
    QHash<QByteArray, Answer> m_answers;
    QHash<QByteArray, QDateTime> m_waking; // address -> when it was woken
};
