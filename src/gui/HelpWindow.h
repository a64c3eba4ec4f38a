#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// The usage text, shown modally by the main window's help button.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Centred on the screen the first time, where it was left afterwards;
    // the owner's frame is the best guess of the decoration it will get.
    void showModal(const QWidget* owner = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The text is put in the box when the window is first shown.
    void showEvent(QShowEvent* event) override;

private:
    void placeFirstTime(const QWidget* owner);
    void fillText();

    QPlainTextEdit* m_text = nullptr;
    bool m_placed = false;
    bool m_filled = false;
};
