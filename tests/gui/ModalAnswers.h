#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>

// Answers the dialogs and boxes of a user's choice as they come up, each in
// its own event loop, as a user would: a file dialog takes the file's name,
// a box its default button (Return). Whatever is still open when it goes is
// closed, so that no wrong turn can hang a test.
class ModalAnswers
{
public:
    explicit ModalAnswers(const QString& fileName = QString());
    ~ModalAnswers();

    // The titles of the file dialogs and the texts of the boxes answered, in order.
    QStringList fileDialogs() const { return m_fileDialogs; }
    QStringList boxes() const { return m_boxes; }
    // Of each file dialog answered: the folder it showed, and the texts of
    // its labels and buttons.
    QStringList fileDialogFolders() const { return m_folders; }
    QList<QStringList> fileDialogTexts() const { return m_texts; }

private:
    void answer();

    QString m_fileName;
    QTimer m_poll;
    QStringList m_fileDialogs;
    QStringList m_boxes;
    QStringList m_folders;
    QList<QStringList> m_texts;
};
