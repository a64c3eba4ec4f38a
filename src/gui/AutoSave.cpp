#include "AutoSave.h"

#include "MessageBoxes.h"

#include "core/session/Session.h"

#include <exception>

AutoSave::AutoSave(Session& session, QObject* parent) : QObject(parent), m_session(session)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, &AutoSave::save);
    const MachineList* list = &m_session.machines();
    connect(list, &QAbstractItemModel::rowsInserted, this, &AutoSave::changed);
    connect(list, &QAbstractItemModel::rowsRemoved, this, &AutoSave::changed);
    connect(list, &QAbstractItemModel::modelReset, this, &AutoSave::changed);
    connect(list, &QAbstractItemModel::dataChanged, this, &AutoSave::changed);
}

void AutoSave::changed()
{
    // Not put off by further changes: the first one is what may be lost.
    if (!m_timer.isActive())
        m_timer.start();
}

void AutoSave::save()
{
    try {
        m_session.save();
        m_failureSaid = false;
    } catch (const std::exception& e) {
        // Said before the box: a save in its loop must not say it again.
        if (m_failureSaid)
            return;
        m_failureSaid = true;
        MessageBoxes::error(QString::fromLocal8Bit(e.what()));
    }
}
