#include "ListenCommand.h"

#include "EndSignals.h"
#include "ExecutablePath.h"
#include "OutputWatch.h"
#include "ProgramStart.h"
#include "core/console/Console.h"
#include "core/listen/PacketListener.h"
#include "core/machines/MacText.h"
#include "core/machines/MachineList.h"
#include "core/session/CommandLineWords.h"
#include "core/settings/Settings.h"
#include "core/settings/SettingsLocation.h"
#include "core/wake/WakeTarget.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <exception>
#include <optional>

namespace {

const QList<quint16> kDefaultPorts = {7, 9, 80};

// The names of the list by MAC; the first entry of a MAC names it, as the
// first is the one a wake sends for.
QHash<QByteArray, QByteArray> namesOf(const MachineList& list)
{
    QHash<QByteArray, QByteArray> names;
    for (int i = 0; i < list.entryCount(); ++i) {
        const MachineEntry& entry = list.entry(i);
        if (!parseMacBytes(entry.mac))
            continue;
        const QByteArray mac = entry.mac.first(12).toUpper();
        if (!names.contains(mac))
            names.insert(mac, entry.name);
    }
    return names;
}

} // namespace

bool ListenCommand::isRequested(const QList<QByteArray>& arguments)
{
    const CommandLineWord* word = arguments.isEmpty() ? nullptr : commandNamed(arguments.first());
    return word && word->id == CommandLineWord::Id::Listen;
}

// Only the pointer to the program name is kept, so its text must outlive this object; mid(1) drops
// "--listen" itself.
ListenCommand::ListenCommand(char* programName, const QList<QByteArray>& arguments)
    : m_programName(programName), m_arguments(arguments.mid(1))
{}

int ListenCommand::exec()
{
    const ProgramStart start(m_programName, ProgramStart::Kind::Console);

    std::optional<std::filesystem::path> executable;
    try {
        executable = executablePath();
    } catch (const std::exception&) {
        // Only the names and the title depend on it.
    }
    setTitleOfProgram(executable, m_programName);

    QList<quint16> ports;
    for (const QByteArray& argument : m_arguments) {
        const std::optional<quint16> port = parseWakePort(argument);
        if (!port) {
            writeConsoleLine(QCoreApplication::translate("ListenCommand", "Invalid port \"%1\"")
                                 .arg(QString::fromLocal8Bit(argument)));
            return 1;
        }
        if (!ports.contains(*port))
            ports.append(*port);
    }
    if (ports.isEmpty())
        ports = kDefaultPorts;

    PacketListener listener;
    if (executable) {
        try {
            MachineList list;
            loadSettings(settingsPathFor(*executable), list);
            listener.setNames(namesOf(list));
        } catch (const std::exception& e) {
            // Packets are still worth seeing without names.
            writeConsoleLine(QString::fromLocal8Bit(e.what()));
        }
    }

    EndSignals endSignals;
    QObject::connect(&endSignals, &EndSignals::received, &start.application(),
                     &QCoreApplication::quit);
    // Lines nobody can read are no listening: the end, with status 1.
    bool outputFailed = false;
    const auto endForOutput = [&](const QString& reason) {
        if (outputFailed)
            return;
        outputFailed = true;
        listener.stop();
        writeConsoleLine(
            QCoreApplication::translate("ListenCommand", "Unable to write to standard output: %1")
                .arg(reason));
        QCoreApplication::exit(1);
    };
    OutputWatch outputWatch;
    QObject::connect(&outputWatch, &OutputWatch::gone, endForOutput);
    QObject::connect(
        &listener, &PacketListener::bindFailed, [](quint16 port, const QString& reason) {
            writeConsoleLine(
                QCoreApplication::translate("ListenCommand", "Unable to listen on UDP port %1: %2")
                    .arg(port)
                    .arg(reason));
        });
    QObject::connect(&listener, &PacketListener::received, [&](const QByteArray& line) {
        const QString failure = writeOutputLine(line);
        if (!failure.isNull())
            endForOutput(failure);
    });
    const QList<quint16> bound = listener.listen(ports);
    if (bound.isEmpty())
        return 1;
    QStringList listening;
    for (const quint16 port : bound)
        listening << QString::number(port);
    // Also the sign for a script that the ports are open.
    writeConsoleLine(QCoreApplication::translate("ListenCommand",
                                                 "listening on UDP port %1 of every IPv4 address")
                         .arg(listening.join(u", ")));
    if (EndSignals::caught())
        return 0;
    return QCoreApplication::exec();
}
