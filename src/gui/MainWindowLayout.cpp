// The main window's widget tree, the places and sizes of its parts and its
// tab order: what the window looks like, apart from what it does.
#include "MainWindow.h"

#include "Colours.h"
#include "Fonts.h"
#include "MachineListView.h"
#include "Panel.h"

#include "core/session/Session.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// A one-line box: a pasted line break ends the text there, so no box can
// carry a line into the settings file. The MAC box also shows ASCII letters
// in upper case as they are typed or pasted, keeping the cursor where it was.
class OneLineValidator : public QValidator
{
public:
    OneLineValidator(bool upperCase, QObject* parent) : QValidator(parent), m_upperCase(upperCase)
    {}

    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                input.truncate(i);
                pos = qMin(pos, int(i));
                break;
            }
            if (m_upperCase && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                input[i] = QChar(c.unicode() - 0x20);
        }
        return Acceptable;
    }

private:
    bool m_upperCase;
};

QBoxLayout* lay(QBoxLayout::Direction direction, QWidget* parent)
{
    auto* layout = new QBoxLayout(direction, parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

Panel* makePanel(QWidget* parent, const char* name)
{
    auto* panel = new Panel(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

Panel* greenPanel(QWidget* parent, const char* name, int pixelSize, bool bevel)
{
    Panel* panel = makePanel(parent, name);
    panel->setBevel(bevel);
    panel->setColor(Colours::kGreen);
    panel->setCaptionColor(Colours::kWhite);
    panel->setFont(Fonts::uiFont(pixelSize));
    return panel;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int top,
                        int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(6, top, 75, height);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& rect)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QRect& rect)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(rect);
    return edit;
}

} // namespace

void MainWindow::buildLayout()
{
    setObjectName(QStringLiteral("fmArvale"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Arvale"));
    setFont(Fonts::uiFont(13));
    // Pixel sizes and places are those of the window users know: the
    // captions, boxes and buttons stand where their habits look for them.
    resize(428, 303);

    m_title = greenPanel(this, "pnTitle", 24, true);
    m_title->setCaption(QStringLiteral("Arvale"));
    m_title->setFixedHeight(41);

    auto* panel2 = makePanel(this, "Panel2");
    auto* panel3 = makePanel(panel2, "Panel3");
    panel3->setFixedWidth(87);
    m_insert = makeButton(panel3, "btInsert", tr("Add"), 4, 25);
    m_delete = makeButton(panel3, "btDelete", tr("Delete"), 32, 25);
    m_selectAll = makeButton(panel3, "btSelectAll", tr("Tick All"), 60, 25);
    m_clearAll = makeButton(panel3, "btClearAll", tr("Untick All"), 88, 25);
    m_wakeUp = makeButton(panel3, "btWakeUp", tr("Wake\nTicked"), 116, 49);
    m_helpButton = makeButton(panel3, "btHelp", tr("Help"), 176, 25);

    auto* panel4 = makePanel(panel2, "Panel4");
    auto* panel5 = makePanel(panel4, "Panel5");
    panel5->setFixedHeight(64);
    QLabel* label1 = makeLabel(panel5, "Label1", tr("Send to"), QRect(12, 8, 53, 16));
    QLabel* label2 = makeLabel(panel5, "Label2", tr("Alias"), QRect(212, 8, 33, 16));
    m_host = makeEdit(panel5, "edHost", QRect(72, 4, 105, 24));
    m_host->setText(QStringLiteral("255.255.255.255"));
    m_mac = makeEdit(panel5, "edMac", QRect(12, 32, 165, 24));
    m_host->setValidator(new OneLineValidator(false, m_host));
    m_mac->setValidator(new OneLineValidator(true, m_mac));
    // Keystrokes arrive as plain letters and digits, never through an input method.
    m_mac->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_mac->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_name = makeEdit(panel5, "edName", QRect(184, 32, 101, 24));
    m_name->setValidator(new OneLineValidator(false, m_name));
    // What a screen reader says of each: the label beside it. No caption
    // holds an access key, so a buddy adds none.
    label1->setBuddy(m_host);
    label2->setBuddy(m_name);
    m_host->setAccessibleName(label1->text());
    m_name->setAccessibleName(label2->text());
    m_mac->setAccessibleName(tr("MAC address"));

    auto* panel6 = makePanel(panel4, "Panel6");
    panel6->setInnerBorder(4);
    m_list = new MachineListView(m_session.machines(), panel6);
    m_list->setObjectName(QStringLiteral("lbMac"));
    m_list->setAccessibleName(tr("Machine list"));

    auto* panel7 = greenPanel(m_title, "Panel7", 13, false);
    panel7->setFixedWidth(91);
    m_version = greenPanel(panel7, "pnVersion", 13, false);
    m_version->setFixedHeight(18);
    m_company = greenPanel(panel7, "pnCompany", 13, false);

    // Alignment: the title strip on top, the button column at the right of
    // the rest, the edit strip on top of what is left, the list filling it.
    QBoxLayout* window = lay(QBoxLayout::TopToBottom, this);
    window->addWidget(m_title);
    window->addWidget(panel2, 1);
    QBoxLayout* title = lay(QBoxLayout::LeftToRight, m_title);
    title->addStretch(1);
    title->addWidget(panel7);
    QBoxLayout* block = lay(QBoxLayout::TopToBottom, panel7);
    block->addWidget(m_version);
    block->addWidget(m_company, 1);
    QBoxLayout* body = lay(QBoxLayout::LeftToRight, panel2);
    body->addWidget(panel4, 1);
    body->addWidget(panel3);
    QBoxLayout* left = lay(QBoxLayout::TopToBottom, panel4);
    left->addWidget(panel5);
    left->addWidget(panel6, 1);
    lay(QBoxLayout::TopToBottom, panel6)->addWidget(m_list);

    setTabOrder(m_wakeUp, m_clearAll);
    setTabOrder(m_clearAll, m_selectAll);
    setTabOrder(m_selectAll, m_delete);
    setTabOrder(m_delete, m_insert);
    setTabOrder(m_insert, m_helpButton);
    setTabOrder(m_helpButton, m_host);
    setTabOrder(m_host, m_mac);
    setTabOrder(m_mac, m_name);
    setTabOrder(m_name, m_list);
    m_wakeUp->setFocus();
}
