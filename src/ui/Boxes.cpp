/*
 * Shows messages, confirmations and errors as modal boxes, or handles them without a display. Each
 * call first goes through record(), which adds it to the history and tells the observer, so both
 * see it even when no box appears. confirm() then prefers a queued answer, next the headless
 * default, and last a real box from showBox(). All of this shares the one State object behind
 * state().
 */
#include "Boxes.h"

#include "Application.h"
#include "app/AppInfo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>
#include <QScreen>

#include <cstdio>

namespace {

// Dynamic property that carries the answer on a button from build() to showBox().
const char* const kAnswerProperty = "arvaleAnswer";

struct State
{
    QString title;
    bool titleSet = false;
    // Empty means that Application::isHeadless() decides.
    std::optional<bool> headless;
    QQueue<int> answers;
    QList<Boxes::Record> history;
    std::function<void(const Boxes::Record&)> observer;
};

State& state()
{
    // Made on first use, so it is ready whenever the first caller comes.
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
        // The base class goes first, so that the size read below is that of the box as shown.
        QMessageBox::showEvent(event);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // move() places the frame; its size is the best guess there is.
            const QRect area = screen->geometry();
            const QSize frame = frameGeometry().size();
            move(area.x() + qMax(0, (area.width() - frame.width()) / 2),
                 area.y() + qMax(0, (area.height() - frame.height()) / 2));
        }
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The flag tells showBox() that no button was meant. done() then ends exec().
        m_closed = true;
        event->accept();
        done(Boxes::Cancel);
    }

private:
    bool m_closed = false;
};

void writeLine(const QString& text)
{
    const QByteArray line = (Boxes::applicationTitle() + QStringLiteral(": ") + text).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void record(Boxes::Kind kind, const QString& caption, const QString& text)
{
    const Boxes::Record r{kind, caption, text};
    // Stored before the observer runs, so an observer that reads history() finds this record.
    state().history.append(r);
    if (state().observer)
        state().observer(r);
}

QString captionOf(Boxes::Kind kind)
{
    return kind == Boxes::Kind::Confirmation ? QStringLiteral("Confirm")
                                             : Boxes::applicationTitle();
}

} // namespace

QString Boxes::applicationTitle()
{
    State& s = state();
    // Until a title is set, it is worked out from the executable's path on each call. With no
    // application object either, it is empty.
    if (!s.titleSet && QCoreApplication::instance())
        return ApplicationTitleFor(QCoreApplication::applicationFilePath());
    return s.title;
}

void Boxes::setApplicationTitle(const QString& title)
{
    state().title = title;
    state().titleSet = true;
}

bool Boxes::isHeadless()
{
    if (state().headless)
        return *state().headless;
    return Application::isHeadless();
}

void Boxes::setHeadless(std::optional<bool> headless)
{
    state().headless = headless;
}

// The box has no parent, so the caller must delete it. It must be a Box, because showBox() casts
// it to that type.
QMessageBox* Boxes::build(Kind kind, const QString& text)
{
    auto* box = new Box();
    box->setWindowTitle(captionOf(kind));
    box->setText(text);
    // Text that looks like markup is shown literally.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // Every button has the same role so that all platforms keep them in
    // the order added; the answer travels with the button.
    const auto addButton = [box](const QString& caption, int answer) {
        QPushButton* button = box->addButton(caption, QMessageBox::ActionRole);
        button->setProperty(kAnswerProperty, answer);
        return button;
    };
    switch (kind) {
    case Kind::Message:
    case Kind::Error: {
        box->setIcon(kind == Kind::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
        QPushButton* ok = addButton(QStringLiteral("OK"), Boxes::Yes);
        box->setDefaultButton(ok);
        // Set by hand because a button with the action role is not taken for escape by its role.
        box->setEscapeButton(ok);
        break;
    }
    case Kind::Confirmation: {
        box->setIcon(QMessageBox::Question);
        QPushButton* yes = addButton(QStringLiteral("&Yes"), Boxes::Yes);
        QPushButton* no = addButton(QStringLiteral("&No"), Boxes::No);
        box->setDefaultButton(yes);
        box->setEscapeButton(no);
        break;
    }
    }
    return box;
}

namespace {

int showBox(Boxes::Kind kind, const QString& text)
{
    Box* box = static_cast<Box*>(Boxes::build(kind, text));
    box->exec();
    // Cancel remains the answer when the frame was closed or no button was clicked.
    int answer = Boxes::Cancel;
    if (!box->closedByFrame() && box->clickedButton())
        answer = box->clickedButton()->property(kAnswerProperty).toInt();
    delete box;
    return answer;
}

} // namespace

void Boxes::message(const QString& text)
{
    record(Kind::Message, captionOf(Kind::Message), text);
    if (isHeadless()) {
        writeLine(text);
        return;
    }
    showBox(Kind::Message, text);
}

int Boxes::confirm(const QString& text)
{
    record(Kind::Confirmation, captionOf(Kind::Confirmation), text);
    // Queued answers come before the headless test, so they work with and without a display, each
    // for one question in the order queued.
    if (!state().answers.isEmpty())
        return state().answers.dequeue();
    if (isHeadless())
        return No;
    // Gives Yes, No, or Cancel if the box was closed by its frame.
    return showBox(Kind::Confirmation, text);
}

void Boxes::error(const QString& message)
{
    const QString text = ErrorBoxText(message);
    // History and observer get the finished text, the same that goes to stderr and into the box.
    record(Kind::Error, captionOf(Kind::Error), text);
    // Errors always reach stderr; with a display the box follows.
    writeLine(text);
    if (isHeadless())
        return;
    showBox(Kind::Error, text);
}

void Boxes::setNextAnswer(int answer)
{
    state().answers.enqueue(answer);
}

QList<Boxes::Record> Boxes::history()
{
    return state().history;
}

void Boxes::clearHistory()
{
    state().history.clear();
    // Answers still waiting go too, so none is left for a later question.
    state().answers.clear();
}

void Boxes::setObserver(std::function<void(const Record&)> observer)
{
    // Replaces the observer before; an empty function turns the calls off.
    state().observer = std::move(observer);
}
