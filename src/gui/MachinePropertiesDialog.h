#pragma once

#include <QByteArray>
#include <QDialog>

#include <functional>

class QFormLayout;
class QLabel;
class QLineEdit;
struct MachineEntry;

// One entry and its machine's own target: the entry's MAC and name; its
// broadcast address, port and SecureOn password, each empty for the main
// window's; and its own address, which the list's status mark asks (empty:
// no mark). OK refuses a MAC the MAC box would refuse, and a port or
// password of no valid form; the caller reads the fields once it is
// accepted. One dialog serves every opening: it never deletes itself, so a
// handler of its signals always returns into it.
class MachinePropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    struct Values
    {
        QByteArray host;
        QByteArray port;
        QByteArray password;
        QByteArray ip;
        QByteArray groups; // [GroupList]: names between commas
    };

    explicit MachinePropertiesDialog(QWidget* parent = nullptr);

    // Shows the entry with these values in the fields, window-modal.
    void openFor(const MachineEntry& entry, const Values& values);

    // The entry's MAC part and the values it was opened with.
    const QByteArray& mac() const { return m_mac; }
    const Values& openedValues() const { return m_opened; }
    // What the fields hold.
    Values values() const;
    // The entry's MAC and name as the fields hold them; a MAC typed anew in
    // upper case.
    QByteArray typedMac() const;
    QByteArray typedName() const;
    const QByteArray& openedName() const { return m_name; }

    // Asked once the fields are valid, before OK closes the dialog: false
    // keeps it open (the check has said why).
    void setAcceptCheck(std::function<bool()> check) { m_acceptCheck = std::move(check); }
    // Where the MAC is typed, for a check that refuses it.
    QLineEdit* macField() const { return m_macField; }

    void accept() override;

private:
    void addGroupsRow(QFormLayout* form);
    void addEntryFields(QFormLayout* form);

    QByteArray m_mac;
    QByteArray m_name;
    Values m_opened;
    std::function<bool()> m_acceptCheck;
    QLineEdit* m_macField = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_password;
    QLineEdit* m_ip;
    QLineEdit* m_groups = nullptr;
};
