#include "MachinePropertiesDialog.h"

#include "MessageBoxes.h"

#include "core/machines/MachineEntry.h"
#include "core/net/HostName.h"
#include "core/wake/WakeHost.h"
#include "core/wake/WakeTarget.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& pattern)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // No line break can reach the file.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    return edit;
}

QLabel* makeValue(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MachinePropertiesDialog::MachinePropertiesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmProperties"));
    setWindowTitle(tr("Properties"));

    m_macText = makeValue(this);
    m_nameText = makeValue(this);
    m_host = makeEdit(this, "edHost", QStringLiteral("[^\\r\\n]*"));
    m_port = makeEdit(this, "edPort", QStringLiteral("[0-9]*"));
    m_password = makeEdit(this, "edPassword", QStringLiteral("[0-9A-Fa-f:.\\-]{0,17}"));
    m_password->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_ip = makeEdit(this, "edIp", QStringLiteral("[^\\r\\n]*"));

    auto* form = new QFormLayout;
    form->addRow(tr("MAC address:"), m_macText);
    form->addRow(tr("Name:"), m_nameText);
    form->addRow(tr("Broadcast IP:"), m_host);
    form->addRow(tr("Port:"), m_port);
    form->addRow(tr("Password:"), m_password);
    form->addRow(tr("Machine's own IP (for its status):"), m_ip);
    addGroupsRow(form);
    auto* hint = new QLabel(tr("Leave a box empty to use the main window's setting."), this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
}

// The groups /WAKE: and the list's "Tick group" know the machine by.
void MachinePropertiesDialog::addGroupsRow(QFormLayout* form)
{
    m_groups = makeEdit(this, "edGroups", QStringLiteral("[^\\r\\n]*"));
    form->addRow(tr("Groups:"), m_groups);
}

void MachinePropertiesDialog::openFor(const MachineEntry& entry, const Values& values)
{
    m_mac = entry.mac;
    m_opened = values;
    m_macText->setText(QString::fromLocal8Bit(entry.mac));
    m_nameText->setText(QString::fromLocal8Bit(entry.name));
    m_host->setText(QString::fromLocal8Bit(values.host));
    m_port->setText(QString::fromLocal8Bit(values.port));
    m_password->setText(QString::fromLocal8Bit(values.password));
    m_ip->setText(QString::fromLocal8Bit(values.ip));
    m_groups->setText(QString::fromLocal8Bit(values.groups));
    m_host->setFocus();
    open();
}

MachinePropertiesDialog::Values MachinePropertiesDialog::values() const
{
    return Values{m_host->text().toLocal8Bit(), m_port->text().toLocal8Bit(),
                  m_password->text().toLocal8Bit(), m_ip->text().toLocal8Bit(),
                  m_groups->text().toLocal8Bit()};
}

void MachinePropertiesDialog::accept()
{
    const Values typed = values();
    const Values& opened = openedValues();
    // What no wake or round could use is refused as it is typed; a text the
    // file already held is the user's own to keep.
    if (typed.host != opened.host && !typed.host.isEmpty() && !WakeHost::isValid(typed.host)) {
        MessageBoxes::message(tr("The broadcast IP is neither an address nor a host name!"));
        m_host->setFocus();
        return;
    }
    if (!typed.port.isEmpty() && !parseWakePort(typed.port)) {
        MessageBoxes::message(tr("The port must be 1 to 65535!"));
        m_port->setFocus();
        return;
    }
    if (!typed.password.isEmpty() && !parseSecureOnPassword(typed.password)) {
        MessageBoxes::message(tr("The password is not in a valid form!"));
        m_password->setFocus();
        return;
    }
    if (typed.ip != opened.ip && !typed.ip.isEmpty() && !isHostText(typed.ip)) {
        MessageBoxes::message(tr("The computer IP is neither an address nor a host name!"));
        m_ip->setFocus();
        return;
    }
    QDialog::accept();
}
