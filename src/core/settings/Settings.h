#pragma once

#include <QByteArray>
#include <QString>

class MachineList;

// What the settings load and save need of the main window.
class SettingsHost
{
public:
    virtual ~SettingsHost() = default;
    virtual int WindowTop() const = 0;
    virtual int WindowLeft() const = 0;
    virtual void SetWindowTop(int top) = 0;
    virtual void SetWindowLeft(int left) = 0;
    virtual QByteArray HostText() const = 0;
    virtual QByteArray MacText() const = 0;
    virtual QByteArray NameText() const = 0;
    virtual void SetHostText(const QByteArray& text) = 0;
    virtual void SetMacText(const QByteArray& text) = 0;
    virtual void SetNameText(const QByteArray& text) = 0;
    virtual MachineList& Machines() = 0;
    // Lets pending window events run between entries.
    virtual void ProcessPendingEvents() = 0;
};

// The executable's path with its extension replaced by ".ini".
QString iniFileNameFor(const QString& executablePath);

void loadSettings(const QString& iniFileName, SettingsHost& host);
// Throws std::runtime_error("Unable to write to <path>") when the file cannot be written.
void saveSettings(const QString& iniFileName, SettingsHost& host);
// Failures are ignored: the keys then stay in the file.
void removeSavedEntry(const QString& iniFileName, const QByteArray& macPart);

inline constexpr const char* kDefaultHostText = "192.168.1.255";
