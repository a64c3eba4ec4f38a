#pragma once

#include "WokenMachines.h"
#include "core/machines/MachineList.h"
#include "core/machines/MachineOptions.h"
#include "core/settings/Settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

class UdpSender;
struct WakePlan;

// What one run of the program is: the machine list, the window position and
// the texts of the three boxes, the settings file and the sender. Start-up and
// the save at the end live here; a window, where one can be seen, is a view
// that reads the session when built and pushes each edit into it.
class Session : public QObject
{
    Q_OBJECT
public:
    // Opens the sender's socket; throws SendError when it cannot.
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // Start-up, in order: the settings file of the executable, its load, one
    // pass of pending events, then the arguments left to right. The first
    // error ends it and propagates: the remaining arguments are not handled,
    // and the caller must not save.
    void start(const std::filesystem::path& executable, const QList<QByteArray>& arguments);
    // Returns false when an interruption left arguments or packets unsent.
    bool runArguments(const QList<QByteArray>& arguments);
    // True once an interruption cut start-up's arguments short.
    bool startCutShort() const { return m_startCutShort; }

    std::filesystem::path executable() const { return m_executable; }
    std::filesystem::path settingsPath() const { return m_settingsPath; }

    MachineList& machines() { return m_machines; }
    const MachineList& machines() const { return m_machines; }
    // Each machine's own target and password, saved with the list.
    MachineOptions& machineOptions() { return m_options; }
    const MachineOptions& machineOptions() const { return m_options; }
    const WakeRounds& wakeRounds() const { return m_rounds; }
    const SavedWindow& savedWindow() const { return m_last; }
    void setPosition(int left, int top);
    void setHostText(const QByteArray& text) { m_last.hostText = text; }
    void setMacText(const QByteArray& text) { m_last.macText = text; }
    void setNameText(const QByteArray& text) { m_last.nameText = text; }

    // Every ticked entry in list order, each to its own target or the host
    // text read before it; [Wake] Repeat rounds, Interval apart. The machines
    // woken are kept for "/WAIT".
    // Returns false when an interruption stopped the walk before its end.
    bool wakeTickedRounds();
    // The machine's own address or host name for its status ([IpList]),
    // empty when it has none; true when any entry has one.
    QByteArray machineAddress(QByteArrayView macPart) const;
    bool hasMachineAddresses() const;

    // "/WAIT:seconds": waits until every machine woken so far in this run
    // that has an address answers, or until the time has passed. The rest
    // are named on standard error. Returns false when an interruption ended
    // the wait.
    bool waitForWokenMachines(int seconds);
    // True once a wait ended with a machine that did not answer.
    bool someDidNotAnswer() const { return m_someDidNotAnswer; }

    // The entry's keys leave the settings file first, then the entry leaves
    // the list; when the file cannot be written the entry still goes and the
    // write error propagates.
    void removeEntry(int index);
    // A new MAC part or name for the entry, in its place with its mark. Its
    // keys follow a new MAC part in the settings file at once, each in its
    // place, and so do its own settings; where another entry still has the
    // old MAC part, both keep them. When the file cannot be written the entry
    // still changes and the write error propagates.
    void changeEntry(int index, const QByteArray& mac, const QByteArray& name);

    // "/EXIT" and closing the window: the end comes once the loop runs.
    void requestEnd();
    bool isEndRequested() const { return m_endRequested; }
    // A signal or the session manager: ends the run after the current packet,
    // or at once from a lookup that still waits.
    void interrupt();
    bool isInterrupted() const;
    // Asked as often as interrupt() is looked for, where no event can bring
    // one: between the packets of a walk that dispatches none.
    void setStopRequest(std::function<bool()> stop) { m_stopRequest = std::move(stop); }
    // True once an interruption left a lookup behind, a wake's or a status
    // round's: the system's resolver cannot be called off, and goes on in a
    // thread of its own until it answers.
    bool lookupLeftWaiting() const;

    // Writes the settings file; throws std::runtime_error "Unable to write
    // to <path>". Event passes let a window that still shows stay responsive.
    enum class Events
    {
        Pass,
        Hold
    };
    void save(Events events = Events::Pass);

Q_SIGNALS:
    void endRequested();
    // Packets went out to these list entries (their MAC parts, those with an
    // address): their status may change soon.
    void machinesWoken(const QList<QByteArray>& macParts);

private:
    bool handleArguments(const QList<QByteArray>& arguments);
    bool walkTickedEntries();
    // Some entry has that name, or is in the group of that name.
    bool namesMachine(const QByteArray& text) const;
    // "/WAKE:name": every such entry in list order, each once a round, to its
    // own target; throws std::invalid_argument when there is none.
    bool wakeNamed(const QByteArray& name);
    // A MAC argument: its packets, [Wake] Repeat times, to its entry's target.
    // Throws SendError when the host is no address or the network refuses the
    // datagram, and SendStopped when an interruption ends the lookup.
    bool sendMacArgument(const QByteArray& macText);
    WakePlan wakePlan();
    // False when an interruption came during the pause.
    bool pauseBetweenRounds();
    // A pass over the queue costs microseconds per entry; one every few
    // milliseconds keeps a window responsive and a long list fast.
    void eventPass();
    void noteWokenMac(const QByteArray& macText);
    void noteCheckedWoken();

    MachineList m_machines;
    MachineOptions m_options;
    WakeRounds m_rounds;
    SavedWindow m_last;
    // The settings file as this run last read or wrote it: a save that finds
    // it so takes no second copy of a long file.
    QByteArray m_fileBytes;
    std::filesystem::path m_executable;
    std::filesystem::path m_settingsPath;
    UdpSender* m_sender;
    bool m_endRequested = false;
    bool m_verbose = false; // "/VERBOSE": each datagram sent is a line on standard output
    // "/HOST:" and "/PORT:": for the MAC arguments after them, never saved.
    std::optional<QByteArray> m_oneOffHost;
    std::optional<quint16> m_oneOffPort;
    bool m_interrupted = false;
    bool m_lookupLeftWaiting = false;
    std::function<bool()> m_stopRequest;
    bool m_startCutShort = false;
    QElapsedTimer m_lastEventPass;
    WokenMachines m_woken;
    bool m_someDidNotAnswer = false;
    // A save is in progress; what its event passes asked for meanwhile.
    bool m_saving = false;
    bool m_saveAgain = false;
    QList<QByteArray> m_removedWhileSaving;
    QList<std::pair<QByteArray, QByteArray>> m_renamedWhileSaving;
};
