#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class MachineList;

inline constexpr const char* kDefaultHostText = "192.168.1.255";

// What the [Last] section keeps: the window position and the texts of the
// three boxes. A position of -1 means none was saved.
struct LastState
{
    int top = -1;
    int left = -1;
    QByteArray hostText = kDefaultHostText;
    QByteArray macText;
    QByteArray nameText;
};

// Runs between list entries, so that a long load or save keeps the program
// responsive; it may remove entries.
using EventPass = std::function<void()>;

// Reads [Last] and fills the list from [MacList] with the marks of [CheckList].
LastState loadSettings(const QString& iniFileName, MachineList& list,
                       const EventPass& eventPass = {});
// Throws std::runtime_error("Unable to write to <path>") when the file cannot be written.
void saveSettings(const QString& iniFileName, const LastState& last, MachineList& list,
                  const EventPass& eventPass = {});
// Throws std::runtime_error("Unable to write to <path>") when the file cannot be written.
void removeSavedEntry(const QString& iniFileName, const QByteArray& macPart);
