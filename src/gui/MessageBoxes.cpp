#include "MessageBoxes.h"

#include "ScreenPlacement.h"

#include "core/console/Console.h"
#include "core/console/ErrorBoxText.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QScreen>

#include <cstdio>
#include <utility>

namespace {

const char* const kAnswerProperty = "arvaleAnswer";

struct State
{
    std::optional<bool> headless;
    bool ending = false;
    bool unseenError = false;
    QQueue<MessageBoxes::Answer> answers;
    QList<MessageBoxes::Record> history;
    QList<QMessageBox*> shown; // in exec(), the innermost last
};

// Made on first use and then shared by the whole program. It is read and changed without a lock,
// so calls belong on one thread.
State& state()
{
    static State s;
    return s;
}

// Tells the close box (and Alt+F4) apart from the escape button, which
// QMessageBox otherwise treats alike.
class Box : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;
    bool closedByFrame() const { return m_closed; }

protected:
    // Centred on the screen, not over whichever window happens to be active.
    void showEvent(QShowEvent* event) override
    {
        // The base handler settles the box's size, so it must run before the centring measures it.
        QMessageBox::showEvent(event);
        // move() places the frame; its size is the best guess there is.
        centreOnPrimaryScreen(this, frameGeometry().size());
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The flag is what showBox reads; the base handler is skipped because it would report the
        // escape button as clicked. done() ends exec().
        m_closed = true;
        event->accept();
        done(MessageBoxes::Cancel);
    }

private:
    bool m_closed = false;
};

void record(MessageBoxes::Kind kind, const QString& caption, const QString& text)
{
    const MessageBoxes::Record r{kind, caption, text};
    state().history.append(r);
}

QString captionOf(MessageBoxes::Kind kind)
{
    return kind == MessageBoxes::Kind::Confirmation
               ? QCoreApplication::translate("MessageBoxes", "Confirm")
               : applicationTitle();
}

} // namespace

bool MessageBoxes::isHeadless()
{
    // Until the run says a box can be seen, none waits for a click.
    return state().headless.value_or(true);
}

void MessageBoxes::setHeadless(std::optional<bool> headless)
{
    state().headless = headless;
}

void MessageBoxes::setEnding(bool ending)
{
    state().ending = ending;
    if (!ending)
        return;
    // A signal can come while a box waits, before any loop of the run's own
    // is there to leave: the box goes unanswered, as none would be shown now.
    for (QMessageBox* box : std::as_const(state().shown))
        box->done(Cancel);
}

bool MessageBoxes::takeUnseenError()
{
    // Reading also clears the flag, so a second call returns false until another error goes
    // unseen.
    return std::exchange(state().unseenError, false);
}

QMessageBox* MessageBoxes::build(Kind kind, const QString& text)
{
    auto* box = new Box();
    box->setWindowTitle(captionOf(kind));
    box->setText(text);
    // Plain text keeps characters such as < from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // Every button has the same role so that all platforms keep them in
    // the order added; the answer travels with the button.
    const auto addButton = [box](const QString& caption, MessageBoxes::Answer answer) {
        QPushButton* button = box->addButton(caption, QMessageBox::ActionRole);
        button->setProperty(kAnswerProperty, static_cast<int>(answer));
        return button;
    };
    switch (kind) {
    case Kind::Message:
    case Kind::Error: {
        box->setIcon(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
        QPushButton* ok =
            addButton(QCoreApplication::translate("MessageBoxes", "OK"), MessageBoxes::Yes);
        box->setDefaultButton(ok);
        box->setEscapeButton(ok);
        break;
    }
    case Kind::Confirmation: {
        box->setIcon(QMessageBox::Question);
        QPushButton* yes =
            addButton(QCoreApplication::translate("MessageBoxes", "&Yes"), MessageBoxes::Yes);
        QPushButton* no =
            addButton(QCoreApplication::translate("MessageBoxes", "&No"), MessageBoxes::No);
        box->setDefaultButton(yes);
        // With every button in the action role, Qt cannot work out which one Escape means, so it
        // is named here.
        box->setEscapeButton(no);
        break;
    }
    }
    return box;
}

namespace {

MessageBoxes::Answer showBox(MessageBoxes::Kind kind, const QString& text)
{
    Box* box = static_cast<Box*>(MessageBoxes::build(kind, text));
    state().shown.append(box);
    box->exec();
    state().shown.removeOne(box);
    MessageBoxes::Answer answer = MessageBoxes::Cancel;
    if (!box->closedByFrame() && box->clickedButton())
        answer = static_cast<MessageBoxes::Answer>(
            box->clickedButton()->property(kAnswerProperty).toInt());
    delete box;
    return answer;
}

} // namespace

void MessageBoxes::message(const QString& text)
{
    record(Kind::Message, captionOf(Kind::Message), text);
    // While ending, a message leaves only its record, without even a console line.
    if (state().ending)
        return;
    if (isHeadless()) {
        writeConsoleLine(text);
        return;
    }
    showBox(Kind::Message, text);
}

MessageBoxes::Answer MessageBoxes::confirm(const QString& text)
{
    record(Kind::Confirmation, captionOf(Kind::Confirmation), text);
    // A queued Yes is returned even in a headless or ending run.
    if (!state().answers.isEmpty())
        return state().answers.dequeue();
    if (state().ending)
        return Cancel;
    if (isHeadless())
        return No;
    return showBox(Kind::Confirmation, text);
}

void MessageBoxes::error(const QString& message)
{
    const QString text = errorBoxText(message);
    record(Kind::Error, captionOf(Kind::Error), text);
    // Errors always reach stderr; with a display the box follows.
    writeConsoleLine(text);
    if (state().ending) {
        // Only errors met while ending set this; a headless one is printed but not flagged.
        state().unseenError = true;
        return;
    }
    if (isHeadless())
        return;
    showBox(Kind::Error, text);
}

void MessageBoxes::setNextAnswer(Answer answer)
{
    state().answers.enqueue(answer);
}

QList<MessageBoxes::Record> MessageBoxes::history()
{
    return state().history;
}

void MessageBoxes::clearHistory()
{
    state().history.clear();
    // Leftover queued answers go too, or they would answer a later confirmation.
    state().answers.clear();
}
