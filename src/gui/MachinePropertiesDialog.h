#pragma once

#include <QByteArray>
#include <QDialog>

class QLineEdit;
struct MachineEntry;

// One machine's own target: its broadcast address, port and SecureOn
// password, each empty for the main window's; and its own address, which
// the list's status mark asks (empty: no mark). It shows the entry's MAC and
// name as they are. OK refuses a port or password of no valid form; the
// caller reads the fields once it is accepted.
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
    };

    MachinePropertiesDialog(const MachineEntry& entry, const Values& values,
                            QWidget* parent = nullptr);

    Values values() const;

    void accept() override;

private:
    QLineEdit* m_host;
    QLineEdit* m_port;
    QLineEdit* m_password;
    QLineEdit* m_ip;
};
