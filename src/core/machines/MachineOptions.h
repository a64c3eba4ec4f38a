#pragma once

#include "core/text/NameIndex.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// A machine's own settings beside the list, each in a section of its own keyed
// by the entry's MAC part as [CheckList] is: [HostList], [PortList],
// [PasswordList], [IpList], [GroupList].
enum class MachineOption
{
    WakeHost,      // [HostList]: where the machine's packets go, "*" for every interface
    Port,          // [PortList]: their UDP port
    Password,      // [PasswordList]: the SecureOn password they carry
    StatusAddress, // [IpList]: the machine's own address, which status rounds and /WAIT ask
    Groups         // [GroupList]: the groups /WAKE: and "Tick group" know it by
};

// The per-machine settings of one run. Keys match without regard to ASCII
// case, as every key of the file does, so entries that share a MAC part share
// their settings. Only what this run changed is written back: a file without
// these sections gets none, and a value nobody touched keeps its bytes.
class MachineOptions
{
public:
    // Null when the machine has none. A key present with an empty value reads
    // as empty but not null, so that a check can tell "=" from nothing.
    QByteArray value(MachineOption option, QByteArrayView macPart) const;
    // The same as a view, valid until the next change: for a walk that only
    // reads the text.
    std::optional<QByteArrayView> text(MachineOption option, QByteArrayView macPart) const;
    // An empty value removes the key.
    void setValue(MachineOption option, const QByteArray& macPart, const QByteArray& value);
    // Every option of the machine goes.
    void removeMachine(const QByteArray& macPart);
    // The machine's options under another MAC part as well; with `move`,
    // under the old one no longer.
    void copyMachine(const QByteArray& from, const QByteArray& to, bool move);
    // Whether the two MAC parts have the same options, value for value.
    bool sameOptions(QByteArrayView a, QByteArrayView b) const;
    // Whether any machine has this option: a list without it pays no lookup.
    bool has(MachineOption option) const;

    static constexpr MachineOption kAll[] = {MachineOption::WakeHost, MachineOption::Port,
                                             MachineOption::Password, MachineOption::StatusAddress,
                                             MachineOption::Groups};
    // Those a machine is reached and asked by, in this order: the per-machine
    // columns of a list file that a wake's or a round's rules check.
    static constexpr MachineOption kTargets[] = {MachineOption::WakeHost, MachineOption::Port,
                                                 MachineOption::Password,
                                                 MachineOption::StatusAddress};

    // For the load: forgets every value and change.
    void clear();
    // For the load: a value as the file holds it. The first of a key counts,
    // as for every read of the file; it is no change. Views into `source`
    // (the file's bytes) are kept as parts of it rather than copied.
    void loadValue(MachineOption option, QByteArrayView macPart, QByteArrayView value,
                   const QByteArray& source = QByteArray());
    // For the save: every key this run changed, with its value (null: gone).
    using ChangeVisitor = std::function<void(MachineOption option, const QByteArray& macPart,
                                             const QByteArray& value)>;
    void visitChanges(const ChangeVisitor& visit) const;

    // For the load: room for this many values of the option, so that a long
    // section fills its hash without rehashing.
    void reserve(MachineOption option, qsizetype count);

private:
    static constexpr int kOptionCount = 5;
    static int slot(MachineOption option) { return static_cast<int>(option); }

    // A MAC part that hashes and compares without regard to ASCII case, so
    // that no lower-cased copy is made per key, and a lookup can wrap the
    // caller's bytes without copying them.
    struct Key
    {
        QByteArray text;
        friend bool operator==(const Key& a, const Key& b) { return sameName(a.text, b.text); }
        friend size_t qHash(const Key& key, size_t seed) { return nameHash(key.text) ^ seed; }
    };

    // The values of one option: a flat list indexed by MAC part, as the
    // file's keys are, since a load of a long list fills it at once. An item
    // is where its two texts are, in the file's bytes as loaded or among the
    // texts changes gave: small, for a long list's pages are what its load
    // costs most.
    struct Item
    {
        int macAt = 0;      // into the file's bytes, or -1 - the index of an own text
        int macLength = -1; // -1 once removed
        int valueAt = 0;
        int valueLength = 0;
    };
    struct Values
    {
        std::vector<Item> items; // removed ones stay, out of the index
        NameIndex index;
        qsizetype count = 0;
        mutable qsizetype hint = -1; // the item last found: reads are of one thread
        QByteArray source;           // the file's bytes the loaded items point into
        std::vector<QByteArray> own; // the texts of changes and of loads from elsewhere

        QByteArrayView text(int at, int length) const
        {
            return at >= 0 ? QByteArrayView(source.constData() + at, length)
                           : QByteArrayView(own[static_cast<size_t>(-1 - at)]);
        }
        QByteArrayView macOf(const Item& item) const { return text(item.macAt, item.macLength); }
        QByteArrayView valueOf(const Item& item) const
        {
            return text(item.valueAt, item.valueLength);
        }
        // Where the text will be found for as long as the values are.
        int keep(QByteArrayView text, const QByteArray& from);
    };
    static qsizetype find(const Values& values, QByteArrayView macPart, quint32 hash);
    static QByteArray valueOf(const Values& values, const Item& item);
    const Item* itemOf(MachineOption option, QByteArrayView macPart) const;

    std::array<Values, kOptionCount> m_values;
    // -> the MAC part as the last change named it.
    std::array<QHash<Key, QByteArray>, kOptionCount> m_changed;
};
