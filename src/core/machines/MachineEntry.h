#pragma once

#include <QByteArray>
#include <QByteArrayView>

// One machine of the list, with its exact bytes (no codec). The MAC part is
// the entry's key in the settings file and so never holds '=', since a key
// ends at the first one; the name part may hold anything.
struct MachineEntry
{
    QByteArray mac;
    QByteArray name;
    bool checked = false;

    // Copies of the parts, sharing one allocation: a long list loads with
    // one allocation per entry, not two.
    static MachineEntry fromParts(QByteArrayView mac, QByteArrayView name);
    // A typed "MAC=name": the first '=' splits, and a text without one is
    // all name.
    static MachineEntry fromText(QByteArrayView text);

    // "MAC=name", as the list shows the entry and messages name it.
    QByteArray text() const;

    bool operator==(const MachineEntry&) const = default;
};
