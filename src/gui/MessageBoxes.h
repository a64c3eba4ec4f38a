#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QMessageBox;

// The three modal boxes through which the program talks to the user.
// Headless, no box waits: message and error boxes go to stderr as
// "<title>: <text>" and a confirmation counts as no.
class MessageBoxes
{
public:
    enum class Kind
    {
        Message,
        Confirmation,
        Error
    };
    // The confirmation's answers: a closed box is Cancel, neither yes nor no.
    enum Answer
    {
        Yes,
        No,
        Cancel
    };

    struct Record
    {
        Kind kind;
        QString caption;
        QString text;
    };

    // Results and refusals: application title, no icon, one OK button.
    static void message(const QString& text);
    // "Confirm", question icon, &Yes (default) and &No (escape); Cancel when closed.
    static Answer confirm(const QString& text);
    // Application title, stop icon, one OK; the full-stop rule is applied here.
    static void error(const QString& message);

    // Whether anyone can see a box: the run decides it once. Unset: headless.
    static bool isHeadless();
    static void setHeadless(std::optional<bool> headless);
    // While the run's loop is leaving, a box would close before anyone saw
    // it: then none is shown, a confirmation is no answer, and an error is only
    // its line on standard error, kept for the run's exit status. A box
    // shown when the end comes closes, unanswered.
    static void setEnding(bool ending);
    // Whether an error went unseen since the last call.
    static bool takeUnseenError();

    // The box as it would be shown; the caller owns it.
    static QMessageBox* build(Kind kind, const QString& text);

    // Test seam: queued answers are taken by confirmations, which are then not shown.
    static void setNextAnswer(Answer answer);
    // Every box, shown or answered, in order.
    static QList<Record> history();
    static void clearHistory();
};
