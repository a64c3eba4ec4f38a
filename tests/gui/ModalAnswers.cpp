/*
 * Polls every 10 ms for the active modal widget and answers it by key press. Timers keep firing
 * inside a dialog's own event loop, so answer() runs even while the code that opened the dialog
 * waits for it.
 */
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

ModalAnswers::ModalAnswers(const QString& fileName) : m_fileName(fileName)
{
    QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
    m_poll.start(10);
}

ModalAnswers::~ModalAnswers()
{
    // Closing one modal widget can leave another beneath it active, hence the loop.
    while (QWidget* open = QApplication::activeModalWidget())
        open->close();
}

void ModalAnswers::answer()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        // Typed into the name box and entered, as a user would.
        auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return;
        // Read before Return can close the dialog. Each answered dialog adds one entry to all
        // three lists, so equal indexes belong together.
        m_fileDialogs << files->windowTitle();
        m_folders << files->directory().absolutePath();
        QStringList texts;
        for (const QLabel* label : files->findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : files->findChildren<QAbstractButton*>())
            texts << button->text();
        m_texts << texts;
        name->setText(m_fileName);
        QTest::keyClick(name, Qt::Key_Return);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        m_boxes << box->text();
        QTest::keyClick(box, Qt::Key_Return);
    }
}
