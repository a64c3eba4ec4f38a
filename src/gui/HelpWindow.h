#pragma once

#include <QDialog>
#include <QStringList>

class Panel;
class QPlainTextEdit;

// The usage text, shown modally by the main window's help button.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    Panel* Panel1;
    Panel* Panel2;
    QPlainTextEdit* reHelp;

    // The 23 lines of the usage text.
    static QStringList helpLines();

    // Centred on the screen the first time, where it was left afterwards.
    void showModal();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The text is put in the box when the window is first shown.
    void showEvent(QShowEvent* event) override;

private:
    void placeFirstTime();
    void fillText();

    bool m_placed = false;
    bool m_filled = false;
};

extern HelpWindow* fmHelp;
