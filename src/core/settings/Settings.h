#pragma once

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <functional>

class MachineList;
class MachineOptions;

inline constexpr const char* kDefaultHostText = "192.168.1.255";

// What the [Last] section keeps: the window position and the texts of the
// three boxes. A position of -1 means none was saved.
struct SavedWindow
{
    int top = -1;
    int left = -1;
    QByteArray hostText = kDefaultHostText;
    QByteArray macText;
    QByteArray nameText;
};

// The [Wake] section: how many times a wake is sent, and the pause between
// the rounds.
struct WakeRounds
{
    int repeat = 1;
    int intervalMs = 100;
};

// Runs between list entries, so that a long load or save keeps the program
// responsive; it may remove entries.
using EventPass = std::function<void()>;

// Reads [Last] and fills the list from [MacList] with the marks of [CheckList].
// No file gives the defaults; a file that exists but cannot be read throws
// FileReadError ("Unable to read <path>: <reason>") and changes nothing.
SavedWindow loadSettings(const std::filesystem::path& iniFileName, MachineList& list,
                         const EventPass& eventPass = {});
// The same, with the per-machine sections and [Wake]. A [Wake] value out of
// range throws std::runtime_error naming the key and the value. `fileBytes`,
// when given, receives the file's bytes, for the save.
SavedWindow loadSettings(const std::filesystem::path& iniFileName, MachineList& list,
                         MachineOptions& options, WakeRounds& rounds,
                         const EventPass& eventPass = {}, QByteArray* fileBytes = nullptr);
// Throws std::runtime_error("Unable to write to <path>") when the file cannot
// be read or written, or another process keeps it locked.
void saveSettings(const std::filesystem::path& iniFileName, const SavedWindow& last,
                  MachineList& list, const EventPass& eventPass = {});
// The same, with the per-machine settings this run changed. `fileBytes`:
// the file as this run last read or wrote it, if known; a file that still
// holds them is compared rather than copied again. They are the new file's
// afterwards.
void saveSettings(const std::filesystem::path& iniFileName, const SavedWindow& last,
                  MachineList& list, MachineOptions& options, const EventPass& eventPass = {},
                  QByteArray* fileBytes = nullptr);
// The entry's keys leave [MacList], [CheckList] and the per-machine sections.
// The same errors as the save.
void removeSavedEntry(const std::filesystem::path& iniFileName, const QByteArray& macPart);
// The entry's keys take the new MAC part in [MacList], [CheckList] and the
// per-machine sections, each where its line stands. The same errors as the save.
void renameSavedEntry(const std::filesystem::path& iniFileName, const QByteArray& oldMacPart,
                      const QByteArray& newMacPart);
