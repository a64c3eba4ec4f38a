#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>

struct MachineEntry;

// The machines woken in this run that have an address of their own, once
// each, in the order they were first woken: what "/WAIT" waits for.
class WokenMachines
{
public:
    struct Machine
    {
        QByteArray mac;
        QByteArray name;
    };

    // Keeps the entry when it has an address and no entry of its MAC part (in
    // any case) is kept yet.
    void note(const MachineEntry& entry, bool hasAddress);
    const QList<Machine>& machines() const { return m_machines; }

private:
    QList<Machine> m_machines;
    QSet<QByteArray> m_keys; // their MAC parts in upper case
};
