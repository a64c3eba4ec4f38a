#pragma once

// Lifetimes: nothing is deleted while a handler of one of its own signals
// may still be running, and nothing in gui/ deletes itself (no deleteLater,
// no WA_DeleteOnClose). A handler may run a nested loop or an event pass (a
// dialog, a box, a file dialog, a save's event passes, a wake waiting on a
// lookup), and an event pass carries out the deletions deferred so far: the
// menu or dialog whose signal it handles would be gone when it returns into
// it. So a menu or dialog that opens again and again is made once by the
// window, filled anew each time it opens and deleted with the window; a box
// lives for its exec() and goes once that has returned; Run deletes the
// window only after its loop has returned.

#include <QByteArray>
#include <QList>
#include <QWidget>

class AutoSave;
class HelpWindow;
class ListFileActions;
class MachineListView;
class MachinePropertiesDialog;
class MachineStatusMarks;
class Panel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class Session;

// The main window, a view over a session: it shows the session's texts and
// list when built and pushes every edit back at once, so that the session
// always holds what a save must write. Each handler is one session call plus
// the boxes. Closing it asks the session to end.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(Session& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    void setVisible(bool visible) override;

    // The list's context menu (pmList) for the entry in that row, -1 for
    // none: the entry's properties (miProperties, F2 in the window), then the
    // list's import and export (miImport, miExport), then the groups to tick
    // (pmTickGroup, its item miTickGroup). The caller shows it; it is the
    // window's, one menu made when first asked for.
    QMenu* contextMenuFor(int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private Q_SLOTS:
    // What the controls do; an error ends the slot in a box, not the program.
    void insertEntry();              // btInsert
    void removeSelectedEntry();      // btDelete
    void checkAllEntries();          // btSelectAll
    void uncheckAllEntries();        // btClearAll
    void wakeCheckedEntries();       // btWakeUp
    void toggleSelectedEntry();      // a double click in lbMac
    void showSelectedEntryInBoxes(); // a selection in lbMac
    void showHelp();                 // btHelp

    // miProperties: the entry and its own target in fmProperties, stored on OK.
    void showProperties(int row);
    bool mayStoreProperties();
    void storeProperties();
    // A group of pmTickGroup: exactly its entries are ticked.
    void tickGroup(const QByteArray& group);
    void showSelectedProperties(); // F2

private:
    void buildLayout(); // MainWindowLayout.cpp
    void connectHandlers();
    void placeOnScreen();
    void showSessionTexts();
    QString toolTipFor(int row) const;
    void addTickGroupMenu(QMenu* menu);
    void fillTickGroupMenu();
    QString targetTipFor(int row) const;

    Session& m_session;
    HelpWindow* m_help = nullptr; // made when first asked for
    ListFileActions* m_listFiles = nullptr;
    AutoSave* m_autoSave = nullptr;
    bool m_placed = false;
    MachineStatusMarks* m_statusMarks = nullptr; // only where an entry has an address
    // Made when first asked for, kept until the window goes (see Lifetimes above).
    QMenu* m_menu = nullptr;
    QAction* m_propertiesItem = nullptr;
    QMenu* m_tickGroupMenu = nullptr; // its items filled anew each time it opens
    QList<QAction*> m_tickGroupItems;
    int m_menuRow = -1;
    QByteArray m_menuMac;
    int m_propertiesRow = -1; // the entry fmProperties shows
    MachinePropertiesDialog* m_properties = nullptr;

    Panel* m_title = nullptr;
    Panel* m_version = nullptr;
    Panel* m_company = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_mac = nullptr;
    QLineEdit* m_name = nullptr;
    MachineListView* m_list = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_clearAll = nullptr;
    QPushButton* m_wakeUp = nullptr;
    QPushButton* m_helpButton = nullptr;
};
