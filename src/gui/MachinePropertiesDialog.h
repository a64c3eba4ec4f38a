#pragma once

#include <QByteArray>
#include <QDialog>

class QFormLayout;
class QLabel;
class QLineEdit;
struct MachineEntry;

// One machine's own target: its broadcast address, port and SecureOn
// password, each empty for the main window's; and its own address, which
// the list's status mark asks (empty: no mark). It shows the entry's MAC and
// name as they are. OK refuses a port or password of no valid form; the
// caller reads the fields once it is accepted. One dialog serves every
// opening: it never deletes itself, so a handler of its signals always
// returns into it.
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

    void accept() override;

private:
    void addGroupsRow(QFormLayout* form);

    QByteArray m_mac;
    Values m_opened;
    QLabel* m_macText;
    QLabel* m_nameText;
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_password;
    QLineEdit* m_ip;
    QLineEdit* m_groups = nullptr;
};
