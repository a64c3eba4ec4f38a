/*
 * Runs the main window: it builds the controls, restores the settings, carries out the command
 * line and saves the settings again when it is destroyed. Settings and arguments act on the window
 * through the object itself, so the controls must exist before either is used. Button and list
 * signals lead to handlers that read the edit boxes and the MachineList inside lbMac. Text is
 * exchanged as local 8-bit bytes, and the bytes last set are kept beside each box. Packets leave
 * through the one UdpSender the window owns.
 */
#include "uArvale.h"

#include "Boxes.h"
#include "Fonts.h"
#include "MacListView.h"
#include "Panel.h"
#include "uHelp.h"

#include "app/AppInfo.h"
#include "app/EndRequest.h"
#include "core/settings/SettingsLocation.h"
#include "list/EntrySplit.h"
#include "list/MachineList.h"
#include "wake/MacText.h"
#include "wake/UdpSender.h"
#include "wake/Wake.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QValidator>

#include <exception>
#include <filesystem>

TfmArvale* fmArvale = nullptr;
// Set once by the constructor, then used for loading, for deleting an entry and for the save in
// the destructor, so all of them work on one file.
QString IniFileName;

namespace {

// Lives outside the window because the destructor sets it, and it has to be readable after the
// window is gone.
bool g_saveFailed = false;

const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);

// A one-line box: a pasted line break ends the text there, so no box can
// carry a line into the settings file. The MAC box also shows ASCII letters
// in upper case as they are typed or pasted, keeping the cursor where it was.
class OneLineValidator : public QValidator
{
public:
    OneLineValidator(bool upperCase, QObject* parent) : QValidator(parent), m_upperCase(upperCase)
    {}

    // Never rejects anything: it edits the text in place and QLineEdit takes over the changed text
    // and cursor.
    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                input.truncate(i);
                // The cursor may not stand behind the cut: "ab", a line feed and "cd" with the
                // cursor at 5 become "ab" with the cursor at 2.
                pos = qMin(pos, int(i));
                break;
            }
            // One character replaces one, so the cursor stays right: 'a' is 0x61, and less 0x20 it
            // is 'A', 0x41.
            if (m_upperCase && c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                input[i] = QChar(c.unicode() - 0x20);
        }
        return Acceptable;
    }

private:
    bool m_upperCase;
};

// Giving the parent to the constructor installs the layout on it, so call this once for a widget.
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
    panel->setColor(kGreen);
    panel->setCaptionColor(kWhite);
    panel->setFont(Fonts::uiFont(pixelSize));
    return panel;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int top,
                        int height)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // 6 pixels at the left and a width of 75 leave another 6 at the right of the 87 pixel column.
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

// Decoding and encoding again can change bytes the local encoding does not know. While the box
// still shows what lastSet decodes to, those bytes are returned untouched; only edited text is
// encoded anew.
QByteArray boxBytes(const QLineEdit* box, const QByteArray& lastSet)
{
    const QString shown = box->text();
    if (shown == QString::fromLocal8Bit(lastSet))
        return lastSet;
    return shown.toLocal8Bit();
}

// Windows paths are wide characters; elsewhere a path is bytes in the file name encoding. textOf
// is the reverse, and the two must use the same encoding.
std::filesystem::path pathOf(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString textOf(const std::filesystem::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

void reportError(const std::exception& e)
{
    Boxes::error(QString::fromLocal8Bit(e.what()));
}

// A handler's error ends the handler, not the program.
template <typename Handler> void guarded(Handler handler)
{
    // Qt does not support exceptions that pass through its signal and event code, so none may
    // leave a slot.
    try {
        handler();
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        Boxes::error(QString());
    }
}

} // namespace

TfmArvale::TfmArvale(const QString& executablePath, const QList<QByteArray>& arguments,
                     QWidget* parent)
    : QWidget(parent)
{
    buildLayout();
    pnVersion->setCaption(VersionCaption(executablePath));
    pnCompany->setCaption(QLatin1String(kCompanyCaption));
    // The path has to be known before the load below, and RunArguments comes after the load so
    // that the arguments act on the restored list and boxes.
    IniFileName = textOf(settingsPathFor(pathOf(executablePath)));
    LoadSettings(IniFileName, *this);
    // Delivers what was queued while the controls were built and filled, before the arguments act
    // on the window.
    QCoreApplication::processEvents();
    RunArguments(arguments, *this);
}

TfmArvale::~TfmArvale()
{
    // Runs before the controls go: the save reads the boxes and the list.
    try {
        // The per-user file's folders are made by its first save.
        makeSettingsFolder(pathOf(IniFileName));
        SaveSettings(IniFileName, *this);
    } catch (const std::exception& e) {
        // Set before the message is shown, so the failure is on record even if showing it fails.
        // The inner try is needed because an exception that leaves a destructor ends the program.
        g_saveFailed = true;
        try {
            reportError(e);
        } catch (...) {
        }
    } catch (...) {
        g_saveFailed = true;
        try {
            Boxes::error(QString());
        } catch (...) {
        }
    }
}

void TfmArvale::buildLayout()
{
    setObjectName(QStringLiteral("fmArvale"));
    // CustomizeWindowHint switches off the default decorations, so just the title, the system menu
    // and the close box named here are asked for.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Arvale"));
    setFont(Fonts::uiFont(13));
    resize(428, 303);

    pnTitle = greenPanel(this, "pnTitle", 24, true);
    pnTitle->setCaption(QStringLiteral("Arvale"));
    pnTitle->setFixedHeight(41);

    NMVaro = new UdpSender(this);
    NMVaro->setObjectName(QStringLiteral("NMVaro"));

    Panel2 = makePanel(this, "Panel2");
    Panel3 = makePanel(Panel2, "Panel3");
    Panel3->setFixedWidth(87);
    // The tops step by 28, a height of 25 and a gap of 3: 4, 32, 60, 88, 116. The taller wake
    // button ends at 165 and the help button starts at 176.
    btInsert = makeButton(Panel3, "btInsert", QStringLiteral("新增清單"), 4, 25);
    btDelete = makeButton(Panel3, "btDelete", QStringLiteral("刪除項目"), 32, 25);
    btSelectAll = makeButton(Panel3, "btSelectAll", QStringLiteral("全部選取"), 60, 25);
    btClearAll = makeButton(Panel3, "btClearAll", QStringLiteral("全部清除"), 88, 25);
    btWakeUp = makeButton(Panel3, "btWakeUp", QStringLiteral("選取喚醒"), 116, 49);
    btHelp = makeButton(Panel3, "btHelp", QStringLiteral("說明"), 176, 25);

    Panel4 = makePanel(Panel2, "Panel4");
    Panel5 = makePanel(Panel4, "Panel5");
    Panel5->setFixedHeight(64);
    Label1 = makeLabel(Panel5, "Label1", QStringLiteral("廣播IP："), QRect(12, 8, 53, 16));
    Label2 = makeLabel(Panel5, "Label2", QStringLiteral("命名"), QRect(212, 8, 33, 16));
    edHost = makeEdit(Panel5, "edHost", QRect(72, 4, 105, 24));
    edHost->setText(QStringLiteral("255.255.255.255"));
    edMac = makeEdit(Panel5, "edMac", QRect(12, 32, 165, 24));
    // setValidator does not take ownership; each validator is a child of its box and is deleted
    // with it.
    edHost->setValidator(new OneLineValidator(false, edHost));
    edMac->setValidator(new OneLineValidator(true, edMac));
    // Keystrokes arrive as plain letters and digits, never through an input method.
    edMac->setAttribute(Qt::WA_InputMethodEnabled, false);
    edMac->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    edName = makeEdit(Panel5, "edName", QRect(184, 32, 101, 24));
    edName->setValidator(new OneLineValidator(false, edName));

    Panel6 = makePanel(Panel4, "Panel6");
    Panel6->setInnerBorder(4);
    lbMac = new MacListView(Panel6);
    lbMac->setObjectName(QStringLiteral("lbMac"));

    Panel7 = greenPanel(pnTitle, "Panel7", 13, false);
    Panel7->setFixedWidth(91);
    pnVersion = greenPanel(Panel7, "pnVersion", 13, false);
    pnVersion->setFixedHeight(18);
    pnCompany = greenPanel(Panel7, "pnCompany", 13, false);

    // Alignment: the title strip on top, the button column at the right of
    // the rest, the edit strip on top of what is left, the list filling it.
    QBoxLayout* window = lay(QBoxLayout::TopToBottom, this);
    window->addWidget(pnTitle);
    window->addWidget(Panel2, 1);
    QBoxLayout* title = lay(QBoxLayout::LeftToRight, pnTitle);
    title->addStretch(1);
    title->addWidget(Panel7);
    QBoxLayout* block = lay(QBoxLayout::TopToBottom, Panel7);
    block->addWidget(pnVersion);
    block->addWidget(pnCompany, 1);
    QBoxLayout* body = lay(QBoxLayout::LeftToRight, Panel2);
    body->addWidget(Panel4, 1);
    body->addWidget(Panel3);
    QBoxLayout* left = lay(QBoxLayout::TopToBottom, Panel4);
    left->addWidget(Panel5);
    left->addWidget(Panel6, 1);
    lay(QBoxLayout::TopToBottom, Panel6)->addWidget(lbMac);

    // Each call puts its second widget after its first, so the pairs must form one chain and be
    // given from front to back.
    setTabOrder(btWakeUp, btClearAll);
    setTabOrder(btClearAll, btSelectAll);
    setTabOrder(btSelectAll, btDelete);
    setTabOrder(btDelete, btInsert);
    setTabOrder(btInsert, btHelp);
    setTabOrder(btHelp, edHost);
    setTabOrder(edHost, edMac);
    setTabOrder(edMac, edName);
    setTabOrder(edName, lbMac);
    btWakeUp->setFocus();

    // Comes last because the connections need the finished buttons and list.
    connectHandlers();
}

// Every handler runs inside guarded, and a new one should too. With the window as context object,
// a connection ends when the window does.
void TfmArvale::connectHandlers()
{
    connect(btInsert, &QPushButton::clicked, this,
            [this] { guarded([this] { btInsertClick(); }); });
    connect(btDelete, &QPushButton::clicked, this,
            [this] { guarded([this] { btDeleteClick(); }); });
    connect(btSelectAll, &QPushButton::clicked, this,
            [this] { guarded([this] { btSelectAllClick(); }); });
    connect(btClearAll, &QPushButton::clicked, this,
            [this] { guarded([this] { btClearAllClick(); }); });
    connect(btWakeUp, &QPushButton::clicked, this,
            [this] { guarded([this] { btWakeUpClick(); }); });
    connect(btHelp, &QPushButton::clicked, this, [this] { guarded([this] { btHelpClick(); }); });
    connect(lbMac, &MacListView::entryClicked, this, [this] { guarded([this] { lbMacClick(); }); });
    connect(lbMac, &MacListView::entryDoubleClicked, this,
            [this] { guarded([this] { lbMacDblClick(); }); });
}

void TfmArvale::btInsertClick()
{
    // Read once, so the text that is checked is also the text that is stored.
    const QByteArray mac = MacText();
    switch (CheckMacText(mac)) {
    case -1:
        Boxes::message(QStringLiteral("MAC位址資料長度錯誤！"));
        return;
    case -2:
        Boxes::message(QStringLiteral("MAC位址資料內容錯誤！"));
        return;
    // Any result but -1 and -2 lets the entry through.
    default:
        break;
    }
    Machines().AppendEntry(MakeEntryText(mac, NameText()));
}

void TfmArvale::btDeleteClick()
{
    const int selected = Machines().SelectedEntry();
    if (selected == -1)
        return;
    // The saved entry goes first, while the index still gives its text. If this throws, the
    // handler ends here and the entry stays in the list.
    RemoveSavedEntry(IniFileName, MacPartOf(Machines().EntryText(selected)));
    Machines().RemoveEntry(selected);
}

void TfmArvale::btSelectAllClick()
{
    Machines().CheckAllEntries();
}

void TfmArvale::btClearAllClick()
{
    Machines().UncheckAllEntries();
}

void TfmArvale::btWakeUpClick()
{
    // Counted before the question, and the same number is used in both messages.
    const int count = Machines().CountCheckedEntries();
    if (count == 0) {
        Boxes::message(QStringLiteral("未選取任何電腦！"));
        return;
    }
    const int answer = Boxes::confirm(QStringLiteral("共有 ") + QString::number(count) +
                                      QStringLiteral(" 台電腦要喚醒？"));
    // Closing the question without a Yes sends nothing.
    if (answer != Boxes::Yes)
        return;
    WakeCheckedEntries();
    Boxes::message(QStringLiteral("已經傳送 ") + QString::number(count) +
                   QStringLiteral(" 台電腦喚醒訊息！"));
}

// The view signals a double click on empty space too; then the entry that is still selected is
// toggled. -1 means that none is.
void TfmArvale::lbMacDblClick()
{
    const int selected = Machines().SelectedEntry();
    if (selected == -1)
        return;
    Machines().ToggleEntryCheck(selected);
}

// Copies the entry into the boxes through the setters, which also keep its bytes. Pressing insert
// without an edit therefore uses exactly the same MAC and name bytes.
void TfmArvale::lbMacClick()
{
    const int selected = Machines().SelectedEntry();
    if (selected == -1)
        return;
    const QByteArray text = Machines().EntryText(selected);
    SetMacText(MacPartOf(text));
    SetNameText(NamePartOf(text));
}

void TfmArvale::btHelpClick()
{
    // ShowModal returns only when the help window is closed.
    if (fmHelp)
        fmHelp->ShowModal();
}

int TfmArvale::CheckMacText(const QByteArray& text) const
{
    // Without the :: this would call itself without end.
    return ::CheckMacText(text);
}

void TfmArvale::SendMagicPacket(const QByteArray& hostText, const QByteArray& macText)
{
    ::SendMagicPacket(*NMVaro, hostText, macText);
}

// Passes the window's parts as callbacks: the host box is read again for each checked entry, and
// each packet goes through the member above.
void TfmArvale::WakeCheckedEntries()
{
    ::WakeCheckedEntries(
        Machines(), [this] { return HostText(); },
        [this](const QByteArray& hostText, const QByteArray& entryText) {
            SendMagicPacket(hostText, entryText);
        });
}

void TfmArvale::RequestEnd()
{
    EndRequest::Request();
}

// For a window, pos() is the corner of its frame, which is also what move() takes, so a position
// that is saved and restored does not creep by the height of the title bar.
int TfmArvale::WindowTop() const
{
    return pos().y();
}

int TfmArvale::WindowLeft() const
{
    return pos().x();
}

void TfmArvale::SetWindowTop(int top)
{
    move(pos().x(), top);
}

void TfmArvale::SetWindowLeft(int left)
{
    move(left, pos().y());
}

QByteArray TfmArvale::HostText() const
{
    return boxBytes(edHost, m_hostBytes);
}

QByteArray TfmArvale::MacText() const
{
    return boxBytes(edMac, m_macBytes);
}

QByteArray TfmArvale::NameText() const
{
    return boxBytes(edName, m_nameBytes);
}

// The bytes are kept beside the shown text so that HostText can return them unchanged. The other
// two setters work the same way with their own boxes.
void TfmArvale::SetHostText(const QByteArray& text)
{
    m_hostBytes = text;
    edHost->setText(QString::fromLocal8Bit(text));
}

void TfmArvale::SetMacText(const QByteArray& text)
{
    m_macBytes = text;
    edMac->setText(QString::fromLocal8Bit(text));
}

void TfmArvale::SetNameText(const QByteArray& text)
{
    m_nameBytes = text;
    edName->setText(QString::fromLocal8Bit(text));
}

MachineList& TfmArvale::Machines()
{
    return lbMac->machines();
}

// Events handled here can change the list or the selection, so a caller in a loop must read its
// state again afterwards.
void TfmArvale::ProcessPendingEvents()
{
    // A pass over the queue costs microseconds per entry; a pass every few
    // milliseconds keeps the window as responsive and a long list fast.
    if (m_lastEventPass.isValid() && !m_lastEventPass.hasExpired(kEventPassIntervalMs))
        return;
    QCoreApplication::processEvents();
    // Started after the pass, so the interval is free time between passes however long one takes.
    // Until the first start the clock is invalid and the call goes straight through.
    m_lastEventPass.start();
}

// Tells something only after the window was destroyed, as just the destructor sets the flag. It
// stays set until ResetSaveAtExitFailed.
bool TfmArvale::SaveAtExitFailed()
{
    return g_saveFailed;
}

void TfmArvale::ResetSaveAtExitFailed()
{
    g_saveFailed = false;
}

void TfmArvale::setVisible(bool visible)
{
    // Placed before the first showing, so the window does not jump, and only then: hiding and
    // showing it later leaves it where the user put it.
    if (visible && !m_placed) {
        m_placed = true;
        placeOnScreen();
    }
    QWidget::setVisible(visible);
}

void TfmArvale::placeOnScreen()
{
    // A saved position is used as it is unless no screen would show any of
    // the window; then the window goes to the middle of the primary screen.
    const QRect frame(pos(), frameGeometry().size());
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens) {
        // One shared pixel on one screen is enough to keep the position.
        if (screen->geometry().intersects(frame))
            return;
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect area = primary->availableGeometry();
    // In an area 800 wide the 428 pixel window, leaving out its frame, starts 186 from the left.
    // In one 400 wide the half difference is -14, and qMax holds the window at the left edge; the
    // top works alike.
    move(qMax(area.left(), area.left() + (area.width() - frame.width()) / 2),
         qMax(area.top(), area.top() + (area.height() - frame.height()) / 2));
}

void TfmArvale::closeEvent(QCloseEvent* event)
{
    // Asks the program to end; the settings are not saved here but in the destructor.
    RequestEnd();
    event->accept();
}
