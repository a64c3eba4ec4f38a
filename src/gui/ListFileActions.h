#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QWidget;
class Session;

// The list's file commands for its context menu: import (a CSV or ethers
// file) and export (CSV). Each asks for the file, does its work on the
// session as the command line does, and shows the result in one box; an
// error ends in the error box.
class ListFileActions : public QObject
{
    Q_OBJECT
public:
    // The window is the dialogs' and boxes' parent.
    ListFileActions(Session& session, QWidget* window);

    // miImport and miExport, shown whether or not an entry is under the cursor.
    void addTo(QMenu* menu);

    // Test seam: a queued name is taken by the next file dialog, which is then
    // not shown; an empty name is a cancelled dialog.
    static void setNextFileName(const QString& fileName);

public Q_SLOTS:
    void importList();
    void exportList();

private:
    // Where the next file dialog opens: the folder of the last file chosen
    // in this run, at first the user's home.
    QString startFolder() const;
    void noteChosen(const QString& fileName);

    Session& m_session;
    QWidget* m_window;
    QString m_folder;
};
