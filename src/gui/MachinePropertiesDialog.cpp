#include "MachinePropertiesDialog.h"

#include "MessageBoxes.h"

#include "core/machines/MacText.h"
#include "core/machines/MachineEntry.h"
#include "core/net/HostName.h"
#include "core/wake/WakeHost.h"
#include "core/wake/WakeTarget.h"

#include <QCoreApplication>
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

// The MAC field shows ASCII letters in upper case as they are typed or
// pasted, as the MAC box does; neither field takes a line break.
class EntryFieldValidator : public QValidator
{
public:
    EntryFieldValidator(bool upperCase, QObject* parent)
        : QValidator(parent), m_upperCase(upperCase)
    {}

    State validate(QString& input, int&) const override
    {
        if (input.contains(QLatin1Char('\r')) || input.contains(QLatin1Char('\n')))
            return Invalid;
        if (m_upperCase) {
            for (qsizetype i = 0; i < input.size(); ++i) {
                const QChar c = input.at(i);
                if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                    input[i] = QChar(c.unicode() - 0x20);
            }
        }
        return Acceptable;
    }

private:
    bool m_upperCase;
};

QByteArray upperAsciiOf(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 0x20);
    }
    return text;
}

} // namespace

MachinePropertiesDialog::MachinePropertiesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmProperties"));
    setWindowTitle(tr("Properties"));

    m_host = makeEdit(this, "edHost", QStringLiteral("[^\\r\\n]*"));
    m_port = makeEdit(this, "edPort", QStringLiteral("[0-9]*"));
    m_password = makeEdit(this, "edPassword", QStringLiteral("[0-9A-Fa-f:.\\-]{0,17}"));
    m_password->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    m_ip = makeEdit(this, "edIp", QStringLiteral("[^\\r\\n]*"));

    auto* form = new QFormLayout;
    addEntryFields(form);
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

// The entry's own fields, first in the form.
void MachinePropertiesDialog::addEntryFields(QFormLayout* form)
{
    m_macField = new QLineEdit(this);
    m_macField->setObjectName(QStringLiteral("edMac"));
    m_macField->setValidator(new EntryFieldValidator(true, m_macField));
    m_macField->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_macField->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferUppercase |
                                    Qt::ImhNoPredictiveText);
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(QStringLiteral("edName"));
    m_nameField->setValidator(new EntryFieldValidator(false, m_nameField));
    form->addRow(tr("MAC address:"), m_macField);
    form->addRow(tr("Name:"), m_nameField);
    // Made after the fields below them, visited before them.
    setTabOrder(m_macField, m_nameField);
    setTabOrder(m_nameField, m_host);
}

void MachinePropertiesDialog::openFor(const MachineEntry& entry, const Values& values)
{
    m_mac = entry.mac;
    m_name = entry.name;
    m_opened = values;
    m_macField->setText(QString::fromLocal8Bit(entry.mac));
    m_nameField->setText(QString::fromLocal8Bit(entry.name));
    m_host->setText(QString::fromLocal8Bit(values.host));
    m_port->setText(QString::fromLocal8Bit(values.port));
    m_password->setText(QString::fromLocal8Bit(values.password));
    m_ip->setText(QString::fromLocal8Bit(values.ip));
    m_groups->setText(QString::fromLocal8Bit(values.groups));
    m_macField->setFocus();
    open();
}

MachinePropertiesDialog::Values MachinePropertiesDialog::values() const
{
    return Values{m_host->text().toLocal8Bit(), m_port->text().toLocal8Bit(),
                  m_password->text().toLocal8Bit(), m_ip->text().toLocal8Bit(),
                  m_groups->text().toLocal8Bit()};
}

QByteArray MachinePropertiesDialog::typedMac() const
{
    // Shown through the locale: the entry's bytes stay while nobody edits them.
    const QString text = m_macField->text();
    if (text == QString::fromLocal8Bit(m_mac))
        return m_mac;
    return upperAsciiOf(text.toLocal8Bit());
}

QByteArray MachinePropertiesDialog::typedName() const
{
    const QString text = m_nameField->text();
    if (text == QString::fromLocal8Bit(m_name))
        return m_name;
    return text.toLocal8Bit();
}

void MachinePropertiesDialog::accept()
{
    const QByteArray mac = typedMac();
    // The MAC box's rule and its messages; a MAC the file held stays the user's.
    if (mac != m_mac) {
        const MacTextCheck check = checkMacText(mac);
        if (check != MacTextCheck::Valid) {
            MessageBoxes::message(
                check == MacTextCheck::WrongLength
                    ? QCoreApplication::translate("MainWindow", "A MAC address has 12 characters!")
                    : QCoreApplication::translate(
                          "MainWindow",
                          "A MAC address holds only the digits 0-9 and the letters A-F!"));
            m_macField->setFocus();
            return;
        }
    }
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
    if (m_acceptCheck && !m_acceptCheck())
        return;
    QDialog::accept();
}
