/*
 * Brings machines into the session's list and writes the list out as CSV. An import goes from
 * bytes to MachineListFile's records, has addresses in a name's place looked up, and ends in
 * appendAndSave(); the neighbour table builds its own records and joins at that last step.
 * Reading, recognising and looking up come before the append, so an error there leaves the list as
 * it was. Export finishes the CSV before it opens the target. Both directions judge stored values
 * by the same refusedValue().
 */
#include "ListFiles.h"

#include "Session.h"
#include "core/i18n/LocalMessage.h"
#include "core/net/HostName.h"
#include "core/net/NeighbourNames.h"
#include "core/net/NeighbourTable.h"
#include "core/storage/FileReadError.h"
#include "core/storage/FileStorage.h"
#include "core/text/ShownText.h"
#include "core/wake/WakeHost.h"
#include "core/wake/WakeTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

using Problem = MachineListFile::Problem;

// Why a file is no list the import reads, as its error says.
const char kNotAList[] = QT_TRANSLATE_NOOP("ListFiles", "%1 is not a list Arvale reads: %2");
const char kNoMacColumn[] = QT_TRANSLATE_NOOP("ListFiles", "the first line has no MAC column");
const char kNoMacAddress[] =
    QT_TRANSLATE_NOOP("ListFiles", "the first line, \"%1\", has no MAC address");
const char kUtf16[] = QT_TRANSLATE_NOOP("ListFiles", "it is in UTF-16, not UTF-8");
const char kUtf32[] = QT_TRANSLATE_NOOP("ListFiles", "it is in UTF-32, not UTF-8");

// Builds the message from the inside out: the reason is translated first, then set as %2 beside
// the source as %1. The reason stays empty for a value the switch does not name.
std::runtime_error notAListError(const QByteArray& source, const MachineListFile& list)
{
    std::string reason;
    switch (list.notAList()) {
    case MachineListFile::NotAList::NoMacColumn:
        reason = localMessage("ListFiles", kNoMacColumn);
        break;
    case MachineListFile::NotAList::NoMacAddress:
        reason = localMessage("ListFiles", kNoMacAddress,
                              {shownText(QString::fromUtf8(list.firstLine())).toLocal8Bit()});
        break;
    case MachineListFile::NotAList::Utf16:
        reason = localMessage("ListFiles", kUtf16);
        break;
    case MachineListFile::NotAList::Utf32:
        reason = localMessage("ListFiles", kUtf32);
        break;
    }
    return std::runtime_error(
        localMessage("ListFiles", kNotAList, {source, QByteArray::fromStdString(reason)}));
}

// An address in a name's place: its reverse lookup, when one answers in time.
void nameByLookup(std::vector<MachineListFile::Record>& records, int nameWaitMs)
{
    QList<QByteArray> addresses;
    // named[k] is the record that addresses[k] came from. With addresses in records 1 and 3 it is
    // {1, 3}, so the second name goes to record 3. This needs one name per address from lookUp(),
    // in the same order.
    std::vector<size_t> named;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].nameIsAddress) {
            addresses.append(records[i].ip);
            named.push_back(i);
        }
    }
    if (addresses.isEmpty())
        return;
    const QList<QByteArray> names = NeighbourNames::lookUp(addresses, nameWaitMs);
    for (size_t k = 0; k < named.size(); ++k)
        records[named[k]].name = names.at(qsizetype(k));
}

// Why an export is not written there, as its error says.
const char kOwnSettingsFile[] =
    QT_TRANSLATE_NOOP("ListFiles", "that is the program's own settings file");
const char kOwnProgram[] = QT_TRANSLATE_NOOP("ListFiles", "that is the program itself");

// A value no wake or status round could use, by their own rules: stored, it
// would stop every wake at that machine. Empty ones are none.
std::optional<MachineOption> refusedValue(const std::array<QByteArray, 4>& values)
{
    // The option's number is its index in values, so the four options here must keep to 0 to 3.
    // The validators are plain function pointers, which is why the lambdas passed below capture
    // nothing.
    const auto refused = [&values](MachineOption option, bool (*valid)(QByteArrayView)) {
        const auto i = size_t(static_cast<int>(option));
        return !values[i].isEmpty() && !valid(values[i]);
    };
    // Only the first refused value in this order is returned, even when several are bad.
    if (refused(MachineOption::WakeHost, WakeHost::isValid))
        return MachineOption::WakeHost;
    if (refused(MachineOption::Port, [](QByteArrayView text) { return bool(parseWakePort(text)); }))
        return MachineOption::Port;
    if (refused(MachineOption::Password,
                [](QByteArrayView text) { return bool(parseSecureOnPassword(text)); }))
        return MachineOption::Password;
    if (refused(MachineOption::StatusAddress, isHostText))
        return MachineOption::StatusAddress;
    return std::nullopt;
}

MachineListTransfer::ImportResult appendAndSave(Session& session,
                                                const std::vector<MachineListFile::Record>& records,
                                                bool eventPasses)
{
    MachineListTransfer::ImportResult result = MachineListTransfer::append(
        session.machines(), session.machineOptions(), records, refusedValue);
    // An import that adds nothing leaves the settings file untouched. The append comes first, so
    // when the save throws, the new machines are already in the session's list.
    if (result.added > 0)
        session.save(eventPasses ? Session::Events::Pass : Session::Events::Hold);
    return result;
}

// A pipe or a device, which is read or written as it comes, never replaced.
bool isStream(const std::filesystem::path& file)
{
    // status() follows symbolic links, so a link to a pipe counts as a pipe. A missing file is no
    // stream: it goes the way of plain files, where an import reports it and an export creates it.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error &&
           (std::filesystem::is_fifo(status) || std::filesystem::is_character_file(status));
}

QByteArray readStream(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw FileReadError(FileStorage::fullPathText(file), std::strerror(errno));
    QByteArray bytes;
    char buffer[65536];
    // The last read usually comes up short and sets the fail bit with the end bit; gcount() still
    // tells how many bytes arrived, so they are appended before the loop tests the stream.
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, in.gcount());
        // A device such as /dev/zero never ends.
        if (bytes.size() > FileStorage::kMaxFileSize)
            throw FileReadError(FileStorage::fullPathText(file),
                                localMessage("Settings", "file too large"));
    }
    // The loop also ends on a read error. Only the end bit tells a complete stream from a broken
    // one, so half a list is not imported.
    if (!in.eof())
        throw FileReadError(FileStorage::fullPathText(file), std::strerror(errno));
    return bytes;
}

} // namespace

MachineListTransfer::ImportResult ListFiles::importFile(Session& session,
                                                        const std::filesystem::path& file,
                                                        int nameWaitMs, bool eventPasses)
{
    if (isStream(file))
        return importBytes(session, readStream(file),
                           QByteArray::fromStdString(FileStorage::fullPathText(file)), nameWaitMs,
                           eventPasses);
    const std::optional<QByteArray> bytes = FileStorage::read(file);
    if (!bytes)
        throw FileReadError(FileStorage::fullPathText(file), std::strerror(ENOENT));
    return importBytes(session, *bytes, QByteArray::fromStdString(FileStorage::fullPathText(file)),
                       nameWaitMs, eventPasses);
}

MachineListTransfer::ImportResult ListFiles::importBytes(Session& session, const QByteArray& bytes,
                                                         const QByteArray& source, int nameWaitMs,
                                                         bool eventPasses)
{
    const MachineListFile list = MachineListFile::read(bytes);
    if (list.format() == MachineListFile::Format::NotAList)
        throw notAListError(source, list);
    // A copy, since the lookup writes names into the records while the const list is still needed
    // for its problems.
    std::vector<MachineListFile::Record> records = list.records();
    nameByLookup(records, nameWaitMs);
    MachineListTransfer::ImportResult result = appendAndSave(session, records, eventPasses);
    result.problems.insert(result.problems.begin(), list.problems().begin(), list.problems().end());
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return result;
}

MachineListTransfer::ImportResult ListFiles::importNeighbours(Session& session, int nameWaitMs,
                                                              bool eventPasses)
{
    // Neighbours, addresses and names run in parallel: index i means the same machine in all
    // three, so no neighbour may be skipped when the addresses are gathered.
    const std::vector<Neighbour> neighbours = NeighbourTable::read();
    QList<QByteArray> addresses;
    for (const Neighbour& neighbour : neighbours)
        addresses.append(neighbour.ip);
    const QList<QByteArray> names = NeighbourNames::lookUp(addresses, nameWaitMs);
    std::vector<MachineListFile::Record> records;
    for (size_t i = 0; i < neighbours.size(); ++i) {
        MachineListFile::Record record;
        record.mac = neighbours[i].mac;
        record.name = names.at(qsizetype(i));
        record.ip = neighbours[i].ip;
        records.push_back(record);
    }
    return appendAndSave(session, records, eventPasses);
}

MachineListTransfer::ExportResult ListFiles::exportFile(const Session& session,
                                                        const std::filesystem::path& file)
{
    // By any of its names: the list would be lost, or the program.
    if (FileStorage::isSameFile(file, session.settingsPath()))
        throw FileStorage::writeError(file, localMessage("ListFiles", kOwnSettingsFile));
    if (FileStorage::isSameFile(file, session.executable()))
        throw FileStorage::writeError(file, localMessage("ListFiles", kOwnProgram));
    MachineListTransfer::ExportResult result = exportList(session);
    if (isStream(file)) {
        std::ofstream out(file, std::ios::binary);
        out.write(result.csv.constData(), std::streamsize(result.csv.size()));
        // Flushed here so that a failure to write the buffered bytes is seen by the test below;
        // the destructor would swallow it. The one test covers opening, writing and flushing, as a
        // failed stream stays failed.
        out.flush();
        if (!out)
            throw FileStorage::writeError(file, std::strerror(errno));
        // Returns before the replace, which would put a plain file where the pipe or device is.
        return result;
    }
    // Passwords go no further than the settings file lets them.
    FileStorage::replace(file, result.csv,
                         result.withPasswords ? session.settingsPath() : std::filesystem::path());
    return result;
}

MachineListTransfer::ExportResult ListFiles::exportList(const Session& session)
{
    return MachineListTransfer::exportCsv(session.machines(), session.machineOptions(),
                                          refusedValue);
}
