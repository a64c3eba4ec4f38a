#pragma once

#include "core/session/ArgumentLoop.h"
#include "core/settings/Settings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>

class MachineListView;
class Panel;
class QLabel;
class QLineEdit;
class QPushButton;
class UdpSender;

// The main window. Its construction is the whole start-up: layout, captions,
// settings load, one pass of pending events, the arguments. Its destruction
// saves the settings.
class MainWindow : public QWidget, public ArgumentTarget
{
    Q_OBJECT
public:
    MainWindow(const QString& executablePath, const QList<QByteArray>& arguments,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    Panel* pnTitle;
    UdpSender* NMVaro;
    Panel* Panel2;
    Panel* Panel3;
    QPushButton* btWakeUp;
    QPushButton* btClearAll;
    QPushButton* btSelectAll;
    QPushButton* btDelete;
    QPushButton* btInsert;
    Panel* Panel4;
    Panel* Panel5;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edHost;
    QLineEdit* edMac;
    QLineEdit* edName;
    Panel* Panel6;
    MachineListView* lbMac;
    Panel* Panel7;
    Panel* pnCompany;
    Panel* pnVersion;
    QPushButton* btHelp;

    void btInsertClick();
    void btDeleteClick();
    void btSelectAllClick();
    void btClearAllClick();
    void btWakeUpClick();
    void lbMacDblClick();
    void lbMacClick();
    void btHelpClick();

    int checkMacText(const QByteArray& text) const;
    void sendMagicPacket(const QByteArray& hostText, const QByteArray& macText) override;
    void wakeCheckedEntries() override;
    void RequestEnd() override;

    int WindowTop() const;
    int WindowLeft() const;
    void SetWindowTop(int top);
    void SetWindowLeft(int left);
    QByteArray HostText() const override;
    QByteArray MacText() const;
    QByteArray NameText() const;
    void SetHostText(const QByteArray& text);
    void SetMacText(const QByteArray& text);
    void SetNameText(const QByteArray& text);
    MachineList& Machines();
    void ProcessPendingEvents();

    // True once a save at exit has failed in this process; the entry turns
    // it into exit status 1.
    static bool SaveAtExitFailed();
    static void ResetSaveAtExitFailed();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    void placeOnScreen();

    // What was last put into each box, so that bytes the locale cannot
    // decode go back out unchanged while the box is not edited.
    QByteArray m_hostBytes;
    QByteArray m_macBytes;
    QByteArray m_nameBytes;
    bool m_placed = false;
    static constexpr qint64 kEventPassIntervalMs = 4;
    QElapsedTimer m_lastEventPass;
};

extern MainWindow* fmArvale;
extern QString IniFileName;
